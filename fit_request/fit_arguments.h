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

// The same for a caller that never shows the help (the page, which asks with options of its
// own): --help answers with no text, so that the help's text is not part of that program.
FitArgumentDecision ParseFitArgumentsWithoutHelp(const std::vector<std::wstring>& arguments);

}  // namespace palvex
