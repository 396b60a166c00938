#pragma once

#include <cstdio>

namespace palvex::platform {

// Opens the file whose name is the bytes that `path` stands for (see DecodeBytes), in a
// C mode such as L"rb" or L"w". Returns null when the file cannot be opened, and also when
// the path names a directory, which can be neither read nor written as a file.
std::FILE* WideOpen(const wchar_t* path, const wchar_t* mode);

}  // namespace palvex::platform
