#pragma once

#include <string>
#include <vector>

#include "cli_shared/command_decision.h"
#include "fit_request/fit_request.h"

namespace palvex {

using FitArgumentDecision = CommandDecision<FitRequest>;

// `arguments` is the whole argument vector: entry 0 the program's name, entry 1 "fit".
// Prints nothing itself.
FitArgumentDecision ParseFitArguments(const std::vector<std::wstring>& arguments);

}  // namespace palvex
