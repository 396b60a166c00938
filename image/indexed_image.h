#pragma once

#include <cstdint>
#include <vector>

namespace palvex {

// An indexed-colour raster: the form every command passes its image through.
struct IndexedImage {
  std::uint8_t color_type = 0;  // colour type of the source PNG (2 RGB, 3 palette), 0 otherwise
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t pixel_num = 0;  // width * height
  std::int32_t color_num = 0;  // palette entries
  std::int32_t bit_num = 0;    // bits per index in IM0 data: 1, 2, 4 or 8 once chosen
  std::vector<std::int32_t> palette;  // colours as 0x00RRGGBB
  std::vector<std::int32_t> pixels;   // palette indices, row-major
  std::vector<std::int32_t> used;     // 1 for each palette entry that some pixel refers to
};

// Every read starts from this state, so nothing of an earlier image survives it.
inline void ResetImage(IndexedImage& image) { image = IndexedImage{}; }

}  // namespace palvex
