/*
 * Enlarges by nearest neighbour on palette indices, so only the size fields and the pixels differ
 * from the source.
 */
#include "view_cli/enlarged_image.h"

namespace palvex {

IndexedImage EnlargedImage(const IndexedImage& image, int scale) {
  IndexedImage enlarged = image;
  enlarged.width = image.width * scale;
  enlarged.height = image.height * scale;
  enlarged.pixel_num = enlarged.width * enlarged.height;
  enlarged.pixels.resize(enlarged.pixel_num);
  std::int32_t* out = enlarged.pixels.data();
  for (std::int32_t y = 0; y < enlarged.height; ++y) {
    // At scale 3, output rows 0 to 2 read source row 0, and row 3 moves on to source row 1.
    const std::int32_t* row = image.pixels.data() + std::size_t(y / scale) * image.width;
    for (std::int32_t x = 0; x < enlarged.width; ++x) *out++ = row[x / scale];
  }
  return enlarged;
}

}  // namespace palvex
