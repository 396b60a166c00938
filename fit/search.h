#pragma once

#include "fit/fit_types.h"

namespace palvex::fit {

// The automatic choice, for options without a size or a colour count: for each size the
// budget allows, the most colours that fit it; each candidate judged against the input at two
// sizes, and the closest taken. The options are valid (FitImage checks them first).
FitOutcome SearchCandidates(const RgbImage& image, const FitOptions& options);

}  // namespace palvex::fit
