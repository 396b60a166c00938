/*
 * Adds pixel bits rounded up to bytes, the palette and 9: ten 1-bit pixels with two colours give 2
 * + 6 + 9 = 17.
 */
#include "image/data_size.h"

namespace palvex {

std::int64_t DataSize(const IndexedImage& image) {
  const std::int64_t pixel_bits = std::int64_t{image.bit_num} * image.pixel_num;
  const std::int64_t pixel_bytes = pixel_bits >= 0 ? (pixel_bits + 7) / 8 : pixel_bits / 8;
  return pixel_bytes + 3 * std::int64_t{image.color_num} + 9;
}

}  // namespace palvex
