#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fit_cli/batch_targets.h"
#include "fit_request/fit_request.h"

namespace palvex {

// For --shared-palette on a batch: reads every input, flattens each as its own fit will, and
// returns the request whose options carry the one palette chosen for them all (see
// ChooseSharedPalette). An input that cannot be read is left out here; its own fit reports
// it. nullopt with `error` set (one line, without "Error... ") when no palette can be chosen.
// Every input is held at working size until the palette is chosen.
std::optional<FitRequest> WithBatchSharedPalette(const FitRequest& request,
                                                 const std::vector<BatchTarget>& targets,
                                                 std::string& error);

}  // namespace palvex
