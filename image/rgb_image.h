#pragma once

#include <cstdint>
#include <vector>

namespace palvex {

struct Rgb8 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

// A colour as one number, 0xRRGGBB: a key to sort or look colours up by.
inline std::uint32_t PackRgb(Rgb8 c) {
  return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}
inline Rgb8 UnpackRgb(std::uint32_t v) {
  return {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

// An opaque full-colour raster, three bytes a pixel, row-major: an image after flattening.
struct RgbImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3 bytes

  Rgb8 At(std::int32_t x, std::int32_t y) const {
    const std::uint8_t* p = rgb.data() + (std::size_t(y) * width + x) * 3;
    return {p[0], p[1], p[2]};
  }
};

}  // namespace palvex
