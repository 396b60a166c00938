#pragma once

#include <cstddef>
#include <vector>

#include "fit/oklab.h"
#include "fit/quantize_colors.h"
#include "image/rgb_image.h"

namespace palvex::fit {

// The palette of at most k colours that costs least under `objective`, with the `kept` colours
// among its entries (they never move): the image's own colours when they are few enough;
// else weighted k-means from several deterministic seedings (farthest-first, the most frequent,
// a median cut and seeded k-means++), the cheapest few refined by a search that moves one
// entry at a time to any frequent colour of the image or the centre of its pixels, and last,
// entries snapped to an exact colour of the image where that costs almost nothing.
std::vector<Rgb8> ChoosePalette(const std::vector<ImageColor>& colors, std::size_t k,
                                const PaletteObjective& objective,
                                const std::vector<Lab>& kept = {});

}  // namespace palvex::fit
