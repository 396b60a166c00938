#pragma once

#include <vector>

#include "fit_cli/fit_one_file.h"
#include "fit_request/fit_request.h"
#include "image/expected.h"

namespace palvex {

// For --shared-palette on a set: reads every job's input, flattens each as its own fit will,
// and returns the settings whose options carry the one palette chosen for them all (see
// ChooseSharedPalette). An input that cannot be read is left out here; its own fit reports
// it. When none can be read there is no palette to choose: `unread` then holds each file's
// outcome, its problems (libpng's lines among them) as its own fit would give them. Every
// input is held at working size until the palette is chosen.
Expected<FitSettings> WithBatchSharedPalette(const FitSettings& settings,
                                             const std::vector<FitJob>& jobs,
                                             std::vector<FileOutcome>& unread);

}  // namespace palvex
