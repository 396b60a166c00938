#pragma once

#include <cstdio>

#include "platform/console.h"

namespace palvex::platform {

// The stream the console writer writes `stream` to: standard output or standard error, or
// what SetConsoleStreams put in their place.
std::FILE* ConsoleStream(Stream stream);

}  // namespace palvex::platform
