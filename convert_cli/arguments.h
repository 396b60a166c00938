#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert_cli/command_code.h"
#include "platform/console.h"

namespace palvex {

// A command to run, with everything the command line settled for it.
struct Invocation {
  CommandCode command = CommandCode::kNone;
  bool verbose_mode = false;
  std::wstring input_path;
  std::wstring output_path;
};

struct ConsoleMessage {
  platform::Stream stream;
  std::wstring text;
};

// What the command line asks for: messages to print first, in order, then either a command
// to run or the exit status to end with.
struct ArgumentDecision {
  std::vector<ConsoleMessage> messages;
  std::optional<Invocation> invocation;
  int exit_status = 0;
};

// Decides what a run does from its argument vector, entry 0 (the program's name) included.
// Prints nothing and ends nothing itself, so that tests and fuzzers can drive it.
ArgumentDecision HandleArguments(const std::vector<std::wstring>& arguments);

}  // namespace palvex
