#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fit_cli/fit_request.h"

namespace palvex {

// What the command line of `palvex fit` asks for: a fit to run, or text to print (help and
// version on standard output, an error and the hint on standard error) and a status to end
// with.
struct FitArgumentDecision {
  std::optional<FitRequest> request;
  std::wstring out_text;
  std::wstring err_text;
  int exit_status = 0;
};

// `arguments` is the whole argument vector: entry 0 the program's name, entry 1 "fit".
// Prints nothing itself.
FitArgumentDecision ParseFitArguments(const std::vector<std::wstring>& arguments);

}  // namespace palvex
