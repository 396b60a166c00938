#pragma once

#include <vector>

#include "fit_cli/fit_one_file.h"
#include "fit_request/fit_request.h"

namespace palvex {

// Fits the files of a set, each job with the same settings, `at_once` at a time on as many
// threads, each file read, fitted and written by one thread, so that at most `at_once` images
// are held at once. Prints, in file order whatever order they finish in: each file's summary
// line (failures only with settings.quiet), then the total line; on a terminal also a
// progress line, rewritten in place while files remain. Returns what became of each file, in
// file order.
std::vector<FileOutcome> RunBatch(const FitSettings& settings, const std::vector<FitJob>& jobs,
                                  int at_once);

}  // namespace palvex
