#pragma once

#include <string>

namespace palvex {

// "-" as a path stands for standard input or output, as in most programs.
inline bool IsStandardStream(const std::wstring& path) { return path == L"-"; }

// What messages and reports call a path: the stream's name for "-", else the path as given.
inline std::wstring DisplayName(const std::wstring& path, const wchar_t* stream_name) {
  return IsStandardStream(path) ? std::wstring(stream_name) : path;
}

}  // namespace palvex
