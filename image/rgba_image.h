#pragma once

#include <cstdint>
#include <vector>

namespace palvex {

// A full-colour raster with straight (not premultiplied) alpha: four bytes a pixel, R G B A,
// row-major. The form in which `fit` receives any PNG.
struct RgbaImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

}  // namespace palvex
