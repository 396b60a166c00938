/*
 * Finds the colour that dominates a picture's outermost pixels and tells whether a palette lacks
 * it. The test is on exact bytes, so an entry one step off counts as shifted.
 */
#include "fit/quantize_exact_background.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace palvex::fit::palette_rules {

std::optional<Rgb8> PictureBackground(const RgbImage& image) {
  std::vector<std::uint32_t> border;
  for (int x = 0; x < image.width; ++x) {
    border.push_back(PackRgb(image.At(x, 0)));
    if (image.height > 1) border.push_back(PackRgb(image.At(x, image.height - 1)));
  }
  // The corners were taken with the rows above, so each border pixel counts once: 60 in a 16x16
  // picture, of which 30 must agree.
  for (int y = 1; y + 1 < image.height; ++y) {
    border.push_back(PackRgb(image.At(0, y)));
    if (image.width > 1) border.push_back(PackRgb(image.At(image.width - 1, y)));
  }
  std::sort(border.begin(), border.end());
  std::uint32_t commonest = 0;
  std::size_t most = 0;
  for (std::size_t i = 0; i < border.size();) {
    std::size_t j = i;
    while (j < border.size() && border[j] == border[i]) ++j;
    // Sorting made equal colours one run; on a tie the smaller packed value stays.
    if (j - i > most) most = j - i, commonest = border[i];
    i = j;
  }
  if (static_cast<double>(most) < kBackgroundBorderShare * static_cast<double>(border.size())) {
    return std::nullopt;
  }
  return UnpackRgb(commonest);
}

std::optional<Rgb8> ShiftedBackground(const std::optional<Rgb8>& background,
                                      const std::vector<Rgb8>& palette) {
  if (!background || std::find(palette.begin(), palette.end(), *background) != palette.end()) {
    return std::nullopt;
  }
  return background;
}

}  // namespace palvex::fit::palette_rules
