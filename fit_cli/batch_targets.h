#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fit_cli/batch_inputs.h"
#include "fit_request/fit_request.h"

namespace palvex {

// Where one file of a batch is written.
struct BatchTarget {
  std::wstring input_path;
  std::wstring output_path;                  // in the output folder, the format's extension
  std::optional<std::wstring> preview_path;  // NAME.preview.png in the preview folder
};

// The targets of the files: "icons/a.png" becomes OUT/a.cmd (.hex, .dec, .png as the format
// says), and with --preview PREVIEWS/a.preview.png; OUT is the folder -o names, or none (the
// current folder).
std::vector<BatchTarget> PlanTargets(const FitRequest& request,
                                     const std::vector<BatchFile>& files);

// Refuses targets that would lose work, before anything is written: two files written to one
// name (names compared exactly as given), the report for programs written over an output,
// and an output that would replace one of the inputs. Returns the problem, or "" when none.
std::string CheckTargets(const std::vector<BatchTarget>& targets,
                         const std::optional<std::wstring>& json_path);

// The folders the targets go into, each once, in order: to be created before writing.
std::vector<std::wstring> TargetFolders(const std::vector<BatchTarget>& targets);

}  // namespace palvex
