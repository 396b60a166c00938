#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli_shared/command_decision.h"

namespace palvex {

// Everything the command line of `palvex view` settled. Paths are "-" for the standard streams.
struct ViewRequest {
  std::wstring input_path;
  std::optional<std::wstring> output_path;  // the enlarged PNG; none: draw in the terminal
  int scale = 8;
};

using ViewArgumentDecision = CommandDecision<ViewRequest>;

// `arguments` is the whole argument vector: entry 0 the program's name, entry 1 "view".
// Prints nothing itself.
ViewArgumentDecision ParseViewArguments(const std::vector<std::wstring>& arguments);

}  // namespace palvex
