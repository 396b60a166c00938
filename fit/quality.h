#pragma once

#include "fit/rgb_image.h"

namespace palvex::fit {

// Both compare a result with its reference (the input flattened and resized the same way,
// with all its colours); the two images have the same size.

// Mean over pixels of the Euclidean distance in OKLab, times 100 ("dE_OK"): 0 is identical.
double MeanOklabError(const RgbImage& reference, const RgbImage& result);

// Mean SSIM of the luma (Gaussian window, sigma 1.5, 7 taps): 1 is identical.
double LumaSsim(const RgbImage& reference, const RgbImage& result);

}  // namespace palvex::fit
