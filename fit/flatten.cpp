#include <cstddef>

#include "fit/flatten.h"

namespace palvex::fit {

// Mixes in sRGB, as the icons were drawn and as a viewer composes them. 255 is odd, so a
// mix never lies exactly halfway between two bytes and adding 127 rounds to nearest.
RgbImage Flatten(const RgbaImage& image, Rgb8 background) {
  const std::size_t pixels = std::size_t(image.width) * std::size_t(image.height);
  RgbImage out{image.width, image.height, std::vector<std::uint8_t>(pixels * 3)};
  const unsigned bg[3] = {background.r, background.g, background.b};
  for (std::size_t i = 0; i < pixels; ++i) {
    const unsigned a = image.rgba[i * 4 + 3];
    for (int c = 0; c < 3; ++c) {
      out.rgb[i * 3 + c] =
          static_cast<std::uint8_t>((image.rgba[i * 4 + c] * a + bg[c] * (255 - a) + 127) / 255);
    }
  }
  return out;
}

}  // namespace palvex::fit
