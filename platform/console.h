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

// Whether everything written to `stream` so far went out, pushed out now: false once any
// write to it failed (a full disk, a closed stream), so that a run whose printing was lost
// does not end as if it had been read.
bool AllWritten(Stream stream);

// Redirects the writer, for tests and fuzzing; null restores stdout or stderr.
void SetConsoleStreams(std::FILE* out, std::FILE* err);

}  // namespace palvex::platform
