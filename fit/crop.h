#pragma once

#include <cstdint>
#include <optional>

#include "image/extent.h"
#include "image/rgb_image.h"

namespace palvex::fit {

// The image cut to `size` without scaling, when everything cut away is the plain margin (the
// colour of all four corners) and the drawing fits in `size`; the drawing is centred as far
// as the image allows. An icon drawn small on a larger canvas (a 16-pixel glyph on a 24-pixel
// one) then keeps its pixels exactly instead of being blurred by resampling. nullopt when the
// drawing does not fit or the size is not smaller than the image.
struct Crop {
  RgbImage image;
  std::int32_t x = 0;  // where it was cut from
  std::int32_t y = 0;
};
std::optional<Crop> CropMargin(const RgbImage& image, Extent size);

}  // namespace palvex::fit
