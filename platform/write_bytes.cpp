#include <cstdio>

#include "platform/console.h"
#include "platform/console_stream.h"

namespace palvex::platform {

void WriteBytes(Stream stream, std::string_view bytes) {
  std::FILE* target = ConsoleStream(stream);
  // Whatever went to standard output before an error line goes out first, so that the two
  // stay in order when they share a terminal or a file.
  if (stream == Stream::kErr) std::fflush(ConsoleStream(Stream::kOut));
  std::fwrite(bytes.data(), 1, bytes.size(), target);
}

}  // namespace palvex::platform
