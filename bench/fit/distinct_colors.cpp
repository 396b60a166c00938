/*
 * Counts distinct colours by collecting each pixel's packed 24-bit key in a set.
 */
#include "distinct_colors.h"

#include <cstdint>
#include <set>

namespace bench {

int DistinctColors(const palvex::RgbImage& image) {
  std::set<std::uint32_t> colors;
  // Written as i + 2 because size() - 2 would wrap on an empty image.
  for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
    colors.insert((image.rgb[i] << 16) | (image.rgb[i + 1] << 8) | image.rgb[i + 2]);
  }
  return static_cast<int>(colors.size());
}

}  // namespace bench
