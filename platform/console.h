#pragma once

#include <cstdio>
#include <string_view>

namespace palvex::platform {

enum class Stream { kOut, kErr };

// The program's one console writer. Text is formatted as wide characters and written as
// bytes (see EncodeBytes) to the narrow streams, so that it shares standard error with
// libpng's own narrow lines and both appear, in order.
void Print(Stream stream, const wchar_t* format, ...);

// Writes bytes that are already encoded, for large reports built in a buffer.
void WriteBytes(Stream stream, std::string_view bytes);

// Redirects the writer, for tests and fuzzing; null restores stdout or stderr.
void SetConsoleStreams(std::FILE* out, std::FILE* err);

}  // namespace palvex::platform
