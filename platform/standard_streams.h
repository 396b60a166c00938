#pragma once

#include <cstdio>

namespace palvex::platform {

// Standard input and output set to carry bytes unchanged, for image data piped in or out.
// On Windows this switches the stream out of text mode for the rest of the run.
std::FILE* BinaryStandardInput();
std::FILE* BinaryStandardOutput();

}  // namespace palvex::platform
