#pragma once

#include <cstddef>
#include <vector>

#include "fit/color_count.h"
#include "fit/fit_types.h"
#include "image/indexed_image.h"

namespace palvex::fit {

// The most colours a result may have under `options`: the palette's size, or 256 without one.
int ColorLimit(const FitOptions& options);

// The positions in `palette` of at most `count` (at least 1) of its colours that serve
// `colors` best: the least weighted sum of each colour's OKLab distance to the nearest chosen
// one, which is the engine's mean error. Every subset is tried where that is cheap; otherwise
// the best colour is added one at a time, then single exchanges are made until none helps.
// In palette order.
std::vector<std::size_t> ChooseSubset(const std::vector<WeightedColor>& colors,
                                      const std::vector<Rgb8>& palette, std::size_t count);

// The image drawn in colours of `palette` alone: at most `colors` of them, the subset
// ChooseSubset picks for its pixels, each pixel mapped to the nearest in OKLab or by error
// diffusion onto them. The result's palette is the colours some pixel uses, in the order
// `palette` gives them, so that a device's meaning of each index survives; with `keep_whole`,
// every colour of `palette`, used or not (`colors` then plays no part), each marked used so
// that the encoders keep it, and several results carry the same palette bytes. bit_num set, as
// Quantize leaves it.
IndexedImage QuantizeToPalette(const RgbImage& image, const std::vector<Rgb8>& palette, int colors,
                               Dither dither, bool keep_whole);

}  // namespace palvex::fit
