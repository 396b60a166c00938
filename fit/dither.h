#pragma once

#include <cstdint>
#include <vector>

#include "fit/fit_types.h"

namespace palvex::fit {

// Maps every pixel to a palette entry: the nearest in OKLab, or, with Dither::kDiffusion,
// the nearest after Floyd-Steinberg error diffusion in OKLab (rows left to right).
std::vector<std::int32_t> MapPixels(const RgbImage& image, const std::vector<Rgb8>& palette,
                                    Dither dither);

}  // namespace palvex::fit
