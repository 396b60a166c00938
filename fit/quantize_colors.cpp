/*
 * Converts an image's counted colours to OKLab, keeping their order, their weights and the exact
 * bytes.
 */
#include "fit/quantize_colors.h"

#include "fit/color_count.h"

namespace palvex::fit {

std::vector<ImageColor> DistinctColors(const RgbImage& image) {
  std::vector<ImageColor> colors;
  for (const WeightedColor& c : CountColors(image)) {
    colors.push_back({ToOklab(c.rgb), c.weight, c.rgb});
  }
  return colors;
}

}  // namespace palvex::fit
