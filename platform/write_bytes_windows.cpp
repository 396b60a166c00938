// Windows: text for a console is handed to the console as UTF-16, so that every character
// shows whatever the console's code page; text for a file or a pipe is written as UTF-8
// bytes through the C runtime's text-mode streams, which end each line with "\r\n", as they
// do libpng's own lines on the same stream.
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/console_stream.h"
#include "platform/wide_text.h"

namespace palvex::platform {
namespace {

// The console behind the stream, or null when the stream goes to a file, a pipe or nowhere.
HANDLE ConsoleOf(std::FILE* file) {
  const int descriptor = _fileno(file);
  if (descriptor < 0) return nullptr;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return nullptr;
  return handle;
}

// Whether the whole text reached the console.
bool WriteConsoleText(HANDLE console, std::string_view bytes) {
  const std::wstring text = DecodeBytes(bytes);
  // Large reports go in pieces: a console takes a limited amount in one call.
  constexpr std::size_t kPiece = 8192;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = text.size() - at < kPiece ? text.size() - at : kPiece;
    // A surrogate pair stays in one piece.
    if (length == kPiece && text[at + length - 1] >= 0xD800 && text[at + length - 1] <= 0xDBFF) {
      --length;
    }
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data() + at, static_cast<DWORD>(length), &written, nullptr) ||
        written == 0) {
      return false;
    }
    at += written;
  }
  return true;
}

}  // namespace

void WriteBytes(Stream stream, std::string_view bytes) {
  std::FILE* target = ConsoleStream(stream);
  // Whatever went to standard output before an error line goes out first, so that the two
  // stay in order when they share a console or a file.
  if (stream == Stream::kErr) std::fflush(ConsoleStream(Stream::kOut));
  HANDLE console = target == stdout || target == stderr ? ConsoleOf(target) : nullptr;
  if (console == nullptr) {
    std::fwrite(bytes.data(), 1, bytes.size(), target);
    return;
  }
  std::fflush(target);  // what went through the runtime before, libpng's lines, comes first
  if (!WriteConsoleText(console, bytes)) NoteLostWrite(stream);
}

}  // namespace palvex::platform
