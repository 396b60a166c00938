#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "fit/fit_types.h"
#include "fit/oklab.h"
#include "fit/quantize_colors.h"
#include "image/indexed_image.h"

namespace palvex::fit {

// Which of several palettes the quantizer takes: each is mapped onto the image and judged by
// how close the result looks.

// Under `palette`, the colours weighted by their pixel counts: where the worst pixels start
// (the distance to the nearest entry that kTailFraction of the pixels are within) and the mean
// distance over those worst pixels.
std::pair<double, double> TailOf(const std::vector<ImageColor>& colors,
                                 const std::vector<Rgb8>& palette);

// The image mapped onto `chosen`, the palette renumbered in order of first use, without the
// entries no pixel took (two entries may round to the same bytes, or dithering may skip one).
IndexedImage MapInFirstUseOrder(const RgbImage& image, const std::vector<Rgb8>& chosen,
                                Dither dither);

// What the palettes are ranked by, lower is better: mean error, structure and the worst
// pixels together.
double Loss(const RgbImage& image, const IndexedImage& mapped);

// The palettes of at most k colours the quantizer chooses among, each the best ChoosePalette
// finds for one objective: the mean error, the squared error (more contrast) and the mean
// error with its worst pixels weighed more, at two starts of the worst pixels.
std::vector<std::vector<Rgb8>> CandidatePalettes(const std::vector<ImageColor>& colors,
                                                 std::size_t k);

// A palette, the image mapped onto it and its Loss.
struct RankedPalette {
  std::vector<Rgb8> palette;
  IndexedImage image;
  double loss = 0;
};

// The candidate whose image looks closest (the lowest Loss; the first of equals). `candidates`
// is not empty.
RankedPalette ClosestPalette(const RgbImage& image,
                             const std::vector<std::vector<Rgb8>>& candidates, Dither dither);

// The image mapped onto the best of the palettes (for the mean and the squared error) that
// have the `kept` colours among their entries, and its Loss.
std::pair<IndexedImage, double> BestKeeping(const RgbImage& image,
                                            const std::vector<ImageColor>& colors, std::size_t k,
                                            const std::vector<Lab>& kept, Dither dither);

}  // namespace palvex::fit
