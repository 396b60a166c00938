#pragma once

#include <string>
#include <vector>

#include "fit_answer/file_outcome.h"
#include "fit_request/fit_request.h"

namespace palvex {

// The report for programs (--json): the version, the options, and what became of each input,
// in input order. The fields are described in doc/icon-sets.md and in doc/fit-report.schema.json.
// The same inputs and options give the same bytes, however many files were fitted at once.
std::string FitJsonReport(const FitSettings& settings, const std::vector<FileOutcome>& files);

}  // namespace palvex
