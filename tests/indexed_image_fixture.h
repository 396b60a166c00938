#pragma once

#include <cstdint>
#include <ios>
#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

#include "image/indexed_image.h"

namespace palvex {

// Whole-record comparison and printing, so that a test can check every field at once and a
// failure shows what differs. They live beside IndexedImage for argument-dependent lookup.
inline auto RecordFields(const IndexedImage& image) {
  return std::tie(image.color_type, image.width, image.height, image.pixel_num, image.color_num,
                  image.bit_num, image.palette, image.pixels, image.used);
}

inline bool operator==(const IndexedImage& a, const IndexedImage& b) {
  return RecordFields(a) == RecordFields(b);
}

inline void PrintTo(const IndexedImage& image, std::ostream* out) {
  const auto list = [out](const char* name, const std::vector<std::int32_t>& values, bool hex) {
    *out << ' ' << name << " {" << (hex ? std::hex : std::dec);
    for (std::size_t i = 0; i < values.size() && i < 64; ++i) *out << (i ? "," : "") << values[i];
    *out << (values.size() > 64 ? ",..." : "") << '}' << std::dec;
  };
  *out << "color_type " << int{image.color_type} << ", " << image.width << 'x' << image.height
       << ", pixel_num " << image.pixel_num << ", color_num " << image.color_num << ", bit_num "
       << image.bit_num;
  list("palette", image.palette, true);
  list("pixels", image.pixels, false);
  list("used", image.used, false);
}

namespace test {

// An image as the PNG reader leaves it: a palette image whose counts follow from the
// vectors, every entry flagged as used unless `used` is given, and the reader's 8-bit depth.
inline IndexedImage MakeImage(std::int32_t width, std::int32_t height,
                              std::vector<std::int32_t> palette, std::vector<std::int32_t> pixels,
                              std::vector<std::int32_t> used = {}) {
  IndexedImage image;
  image.color_type = 3;
  image.width = width;
  image.height = height;
  image.pixel_num = static_cast<std::int32_t>(pixels.size());
  image.color_num = static_cast<std::int32_t>(palette.size());
  image.bit_num = 8;
  if (used.empty()) used.assign(palette.size(), 1);
  image.palette = std::move(palette);
  image.pixels = std::move(pixels);
  image.used = std::move(used);
  return image;
}

}  // namespace test
}  // namespace palvex
