/*
 * Packs each pixel into one integer, sorts them all and turns each run of equal values into one
 * weighted colour; an image without pixels gives an empty list.
 */
#include "fit/color_count.h"

#include <algorithm>
#include <cstdint>

namespace palvex::fit {

std::vector<WeightedColor> CountColors(const RgbImage& image) {
  std::vector<std::uint32_t> values(std::size_t(image.width) * std::size_t(image.height));
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = PackRgb({image.rgb[i * 3], image.rgb[i * 3 + 1], image.rgb[i * 3 + 2]});
  }
  std::sort(values.begin(), values.end());
  std::vector<WeightedColor> colors;
  for (std::size_t i = 0; i < values.size();) {
    // A run from i = 3 up to j = 7 weighs 4.
    std::size_t j = i;
    while (j < values.size() && values[j] == values[i]) ++j;
    colors.push_back({UnpackRgb(values[i]), double(j - i)});
    i = j;
  }
  return colors;
}

}  // namespace palvex::fit
