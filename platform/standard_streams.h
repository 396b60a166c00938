#pragma once

#include <cstdio>

namespace palvex::platform {

// Standard input and output set to carry bytes unchanged, for image data piped in or out.
// On Windows this switches the stream out of text mode for the rest of the run.
std::FILE* BinaryStandardInput();
std::FILE* BinaryStandardOutput();

// Keeps the number of a standard stream that the program was started without (`>&-`) from
// going to the first file the program opens, where whatever is printed to that stream would
// land: the null device takes it, opened the wrong way round, so that every use of the stream
// still fails, and is seen to fail, as on the closed stream.
void HoldClosedStandardStreams();

}  // namespace palvex::platform
