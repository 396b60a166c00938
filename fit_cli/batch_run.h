#pragma once

#include <vector>

#include "fit_cli/batch_targets.h"
#include "fit_cli/fit_one_file.h"
#include "fit_request/fit_request.h"

namespace palvex {

// Fits the files of a batch, `jobs` at a time on as many threads, each file read, fitted and
// written by one thread, so that at most `jobs` images are held at once. Prints, in file
// order whatever order they finish in: each file's summary line (failures only with
// request.quiet), then the total line; on a terminal also a progress line, rewritten in place
// while files remain. Returns what became of each file, in file order.
std::vector<FileOutcome> RunBatch(const FitRequest& request, const std::vector<BatchTarget>& targets,
                              int jobs);

}  // namespace palvex
