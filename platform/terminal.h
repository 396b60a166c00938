#pragma once

#include "platform/console.h"

namespace palvex::platform {

// Whether the console writer's `stream` goes to a terminal (a console on Windows), where a
// line may be rewritten in place; false for a file, a pipe or nothing.
bool IsTerminal(Stream stream);

}  // namespace palvex::platform
