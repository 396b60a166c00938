#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fit_cli/batch_inputs.h"
#include "fit_request/fit_request.h"
#include "image/expected.h"

namespace palvex {

// The jobs of a set's files: "icons/a.png" becomes OUT/a.cmd (.hex, .dec, .png as the format
// says), and with --preview PREVIEWS/a.preview.png; OUT is the folder -o names, or none (the
// current folder).
std::vector<FitJob> PlanJobs(const FitRequest& request, const std::vector<BatchFile>& files);

// Refuses jobs that would lose work, before anything is written: two files written to one
// place, the report for programs written over an output, and an output or the report that
// would replace one of the inputs; places compared by PlaceOf, whatever the spelling.
Expected<void> CheckJobs(const std::vector<FitJob>& jobs,
                         const std::optional<std::wstring>& json_path);

// Refuses, before any file is fitted, an existing folder the jobs write into that does not
// allow creating a file, where every file of the set would fail.
Expected<void> CheckOutputFolders(const std::vector<FitJob>& jobs);

// Refuses, before any file is fitted, a report for programs whose folder does not allow
// creating a file, or does not exist and is not made by the run (one of `folders_made`, or a
// folder above one).
Expected<void> CheckJsonFolder(const std::optional<std::wstring>& json_path,
                               const std::vector<std::wstring>& folders_made);

// The folders the jobs write into, each once, in order: to be created before writing.
std::vector<std::wstring> JobFolders(const std::vector<FitJob>& jobs);

}  // namespace palvex
