#include "platform/console.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/console_stream.h"
#include "platform/wide_text.h"

namespace palvex::platform {
namespace {

std::FILE* out_stream = nullptr;
std::FILE* err_stream = nullptr;
std::atomic<bool> lost_out{false};
std::atomic<bool> lost_err{false};

}  // namespace

std::FILE* ConsoleStream(Stream stream) {
  if (stream == Stream::kOut) return out_stream != nullptr ? out_stream : stdout;
  return err_stream != nullptr ? err_stream : stderr;
}

void Print(Stream stream, const wchar_t* format, ...) {
  std::vector<wchar_t> buffer(256);
  for (;;) {
    std::va_list arguments;
    va_start(arguments, format);
    const int length = std::vswprintf(buffer.data(), buffer.size(), format, arguments);
    va_end(arguments);
    if (length >= 0 && static_cast<std::size_t>(length) < buffer.size()) {
      WriteBytes(stream, EncodeBytes(std::wstring_view(buffer.data(), length)));
      return;
    }
    // A full buffer shows as failure (glibc) or as the length the text needs (mingw-w64's
    // C99 formatting); try again with more room.
    if (buffer.size() >= (std::size_t{1} << 24)) return;
    buffer.resize(std::max(buffer.size() * 4, static_cast<std::size_t>(length) + 1));
  }
}

void NoteLostWrite(Stream stream) { (stream == Stream::kOut ? lost_out : lost_err) = true; }

bool AllWritten(Stream stream) {
  std::FILE* file = ConsoleStream(stream);
  // The stream's error mark stays once a write failed, so one look at the end sees them all.
  const bool flushed = std::fflush(file) == 0;
  return flushed && std::ferror(file) == 0 && !(stream == Stream::kOut ? lost_out : lost_err);
}

void SetConsoleStreams(std::FILE* out, std::FILE* err) {
  out_stream = out;
  err_stream = err;
}

}  // namespace palvex::platform
