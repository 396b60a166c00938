#pragma once

#include <cstdio>

namespace palvex::platform {

// Standard input and output set up for binary data (a PNG in or out): where the C runtime
// translates line ends on these streams, the translation is turned off first.
std::FILE* BinaryStandardInput();
std::FILE* BinaryStandardOutput();

}  // namespace palvex::platform
