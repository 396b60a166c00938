#pragma once

#include <optional>

#include "fit/fit_types.h"
#include "image/indexed_image.h"

namespace palvex::fit {

// The one lossless rule: the image at its own size with every colour it has, when that fits
// the budget, IM0's sides hold it and the options allow it (no size but its own, no fewer
// colours than it uses). Then the outcome is `converted` exactly when the caller has it, so
// that the bytes are those p2c, p2h and p2d write; otherwise the image's own colours in order
// of first use. With a palette in the options, only an image whose every colour is in it, in
// the palette's order (see FitOptions::palette). nullopt when the image has to be fitted.
std::optional<FitOutcome> FitAsItIs(const RgbImage& image, const IndexedImage* converted,
                                    const FitOptions& options);

}  // namespace palvex::fit
