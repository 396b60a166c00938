#pragma once

#include <cstdint>

namespace palvex {

// What a PNG's header says: known before any pixel is decoded. The colour type and depth as
// the file states them (PNG's numbers: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA).
struct PngHeader {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint8_t color_type = 0;
  std::uint8_t bit_depth = 0;
  bool interlaced = false;
};

}  // namespace palvex
