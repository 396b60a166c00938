#pragma once

#include <vector>

#include "fit_request/fit_request.h"
#include "image/expected.h"

namespace palvex {

// For --shared-palette on a set: reads every job's input, flattens each as its own fit will,
// and returns the settings whose options carry the one palette chosen for them all (see
// ChooseSharedPalette). An input that cannot be read is left out here; its own fit reports
// it. Every input is held at working size until the palette is chosen.
Expected<FitSettings> WithBatchSharedPalette(const FitSettings& settings,
                                             const std::vector<FitJob>& jobs);

}  // namespace palvex
