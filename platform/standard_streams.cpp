#include "platform/standard_streams.h"

namespace palvex::platform {

// POSIX streams carry bytes as they are.
std::FILE* BinaryStandardInput() { return stdin; }
std::FILE* BinaryStandardOutput() { return stdout; }

}  // namespace palvex::platform
