#pragma once

#include "fit/fit_types.h"

namespace palvex::fit {

// The automatic choice, for options without a size or a colour count: for each size the
// budget allows within `sizes_within` (the image's own size, or the larger picture it was cut
// from), the most colours that fit it; each candidate judged against the input at two sizes,
// and the closest taken. The options are valid (FitImage checks them first), and the image is
// at least as large as every size the budget allows within `sizes_within`.
FitOutcome SearchCandidates(const RgbImage& image, Extent sizes_within, const FitOptions& options);

}  // namespace palvex::fit
