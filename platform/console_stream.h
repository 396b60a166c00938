#pragma once

#include <cstdio>

#include "platform/console.h"

namespace palvex::platform {

// The stream the console writer writes `stream` to: standard output or standard error, or
// what SetConsoleStreams put in their place.
std::FILE* ConsoleStream(Stream stream);

// Records that text for `stream` was lost where no C stream sees it (a Windows console), for
// AllWritten.
void NoteLostWrite(Stream stream);

}  // namespace palvex::platform
