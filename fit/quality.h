#pragma once

#include "image/rgb_image.h"

namespace palvex::fit {

// Both compare a result with its reference (the input flattened and resized the same way,
// with all its colours); the two images have the same size.

// Mean over pixels of the Euclidean distance in OKLab, times 100 ("dE_OK"): 0 is identical.
double MeanOklabError(const RgbImage& reference, const RgbImage& result);

// The worst pixels' OKLab distance, times 100 ("tail"): the `fraction` quantile (0.98 by
// default: the worst 2%) of the per-pixel distances, linear between order statistics. A small
// feature lost to a neighbour's colour barely moves the mean but shows here.
inline constexpr double kTailFraction = 0.98;
double TailOklabError(const RgbImage& reference, const RgbImage& result,
                      double fraction = kTailFraction);

// The mean OKLab distance, times 100, over the worst ceil((1 - fraction) x pixels) pixels: like
// the tail, but it also counts a feature smaller than the worst 2% that is lost whole.
double WorstPixelsOklabError(const RgbImage& reference, const RgbImage& result,
                             double fraction = kTailFraction);

// Mean SSIM of the luma (Gaussian window, sigma 1.5, 7 taps): 1 is identical.
double LumaSsim(const RgbImage& reference, const RgbImage& result);

// Weight of the mean OKLab error (x100) against 1 - SSIM where both judge one result: 1 point
// of error counts as much as 0.01 of SSIM, so that neither a colour shift nor lost structure
// alone decides.
inline constexpr double kOklabErrorWeight = 0.01;

// Both figures in one, lower is better: what the fit ranks results by.
inline double CombinedLoss(double mean_oklab_error, double luma_ssim) {
  return kOklabErrorWeight * mean_oklab_error + (1 - luma_ssim);
}

}  // namespace palvex::fit
