#pragma once

#include <optional>
#include <string>
#include <vector>

namespace palvex {

// Everything the command line of `palvex view` settled. Paths are "-" for the standard streams.
struct ViewRequest {
  std::wstring input_path;
  std::optional<std::wstring> output_path;  // the enlarged PNG; none: draw in the terminal
  int scale = 8;
};

// What the command line of `palvex view` asks for: a view to show, or text to print (help and
// version on standard output, an error and the hint on standard error) and a status to end
// with.
struct ViewArgumentDecision {
  std::optional<ViewRequest> request;
  std::wstring out_text;
  std::wstring err_text;
  int exit_status = 0;
};

// `arguments` is the whole argument vector: entry 0 the program's name, entry 1 "view".
// Prints nothing itself.
ViewArgumentDecision ParseViewArguments(const std::vector<std::wstring>& arguments);

}  // namespace palvex
