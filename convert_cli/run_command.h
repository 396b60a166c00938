#pragma once

#include "convert_cli/arguments.h"
#include "convert_cli/image_converter.h"

namespace palvex {

// Runs one command as its fixed sequence of converter operations, prints the closing or the
// failure message, and returns the exit status.
int RunCommand(ImageConverter& converter, const Invocation& invocation);

}  // namespace palvex
