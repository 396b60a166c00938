#pragma once

#include <vector>

#include "image/rgb_image.h"

namespace bench {

// An offline search for the shared palette with the least error, to tell how far the engine's
// choice (fit::SharedPalette) is from the best any shared palette can do. Far too slow for the
// engine: it is the benchmark's yardstick, not a method.

// The mean, over `fitted` (each image already at the size it is fitted at), of each image's mean
// OKLab error x100 with every pixel mapped to its nearest colour of `palette` in OKLab: what the
// shared fit reports for each image (without dithering), averaged.
double SharedPaletteError(const std::vector<palvex::RgbImage>& fitted,
                          const std::vector<palvex::Rgb8>& palette);

// The palette of at most `colors` distinct colours with the least SharedPaletteError found by
// `restarts` deterministic starts (the first `start`, the rest seeded k-means++ over the pooled
// colours, each image weighing equally), each refined by alternating nearest-colour assignment
// with Weiszfeld steps toward each group's geometric median in OKLab, a pattern search on the
// sRGB bytes, and exchanges of one entry for any pooled colour while the error drops.
std::vector<palvex::Rgb8> SearchSharedPalette(
    const std::vector<palvex::RgbImage>& fitted, int colors,
    const std::vector<palvex::Rgb8>& start, int restarts);

}  // namespace bench
