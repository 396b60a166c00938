#include <fcntl.h>
#include <io.h>

#include "platform/standard_streams.h"

namespace palvex::platform {

// In text mode the runtime would turn "\n" bytes into "\r\n" on output and end input at the
// first 0x1A byte.
std::FILE* BinaryStandardInput() {
  _setmode(_fileno(stdin), _O_BINARY);
  return stdin;
}

std::FILE* BinaryStandardOutput() {
  std::fflush(stdout);  // what was written in text mode stays as written
  _setmode(_fileno(stdout), _O_BINARY);
  return stdout;
}

// The C runtime keeps the three standard descriptors for the standard streams even when the
// process starts without them, so no file the program opens takes their numbers.
void HoldClosedStandardStreams() {}

}  // namespace palvex::platform
