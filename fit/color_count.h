#pragma once

#include <vector>

#include "image/rgb_image.h"

namespace palvex::fit {

// A colour to be served and how much it counts (for one image, its number of pixels).
struct WeightedColor {
  Rgb8 rgb;
  double weight = 0;
};

// The distinct colours of an image, each weighted by its number of pixels, in value order, so
// that nothing depends on a hash.
std::vector<WeightedColor> CountColors(const RgbImage& image);

}  // namespace palvex::fit
