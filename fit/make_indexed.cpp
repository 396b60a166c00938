/*
 * Builds an indexed image from a palette and one palette position per pixel. The compacting
 * variant first drops the entries no pixel takes and renumbers the pixels to match, then hands
 * both to the plain one.
 */
#include "fit/make_indexed.h"

#include <cstddef>

#include "im0/layout.h"

namespace palvex::fit {

IndexedImage MakeIndexed(std::int32_t width, std::int32_t height, const std::vector<Rgb8>& palette,
                         std::vector<std::int32_t> indices) {
  IndexedImage image;
  image.width = width;
  image.height = height;
  image.pixel_num = width * height;
  image.color_num = static_cast<std::int32_t>(palette.size());
  for (Rgb8 color : palette) {
    image.palette.push_back((std::int32_t{color.r} << 16) | (std::int32_t{color.g} << 8) | color.b);
  }
  image.pixels = std::move(indices);
  image.used.assign(image.palette.size(), 1);
  image.bit_num = im0::BitsPerIndex(image.color_num);
  return image;
}

IndexedImage MakeIndexedOfUsed(std::int32_t width, std::int32_t height,
                               const std::vector<Rgb8>& palette,
                               std::vector<std::int32_t> indices) {
  std::vector<std::int32_t> used(palette.size(), 0);
  // Each index must lie within the palette, as it subscripts `used` unchecked.
  for (std::int32_t j : indices) used[j] = 1;
  // Old position to new: with three colours and pixels 2, 0, 2 it becomes 0, -1, 1, and the pixels
  // 1, 0, 1. No pixel receives -1.
  std::vector<std::int32_t> renumber(palette.size(), -1);
  std::vector<Rgb8> kept;
  for (std::size_t j = 0; j < palette.size(); ++j) {
    if (used[j] == 0) continue;
    renumber[j] = static_cast<std::int32_t>(kept.size());
    kept.push_back(palette[j]);
  }
  for (std::int32_t& j : indices) j = renumber[j];
  return MakeIndexed(width, height, kept, std::move(indices));
}

}  // namespace palvex::fit
