/*
 * Turns palette indices into RGB bytes, one lookup per pixel.
 */
#include "image/expand_indexed.h"

#include <cstddef>

namespace palvex {

RgbImage ExpandIndexed(const IndexedImage& image) {
  RgbImage out{image.width, image.height, {}};
  const std::size_t count = std::size_t(image.width) * image.height;
  out.rgb.resize(count * 3);
  // Stops at the shorter of the raster and the index list; pixels left without an index keep the
  // zeros from resize and show black.
  for (std::size_t i = 0; i < count && i < image.pixels.size(); ++i) {
    const std::int32_t index = image.pixels[i];
    const std::int32_t color =
        index >= 0 && std::size_t(index) < image.palette.size() ? image.palette[index] : 0;
    out.rgb[i * 3] = static_cast<std::uint8_t>(color >> 16);
    out.rgb[i * 3 + 1] = static_cast<std::uint8_t>(color >> 8);
    out.rgb[i * 3 + 2] = static_cast<std::uint8_t>(color);
  }
  return out;
}

}  // namespace palvex
