#pragma once

#include <cstdint>
#include <vector>

namespace bench {

struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int color_type = 0;
  std::vector<std::uint32_t> palette;  // PLTE entries as 0xRRGGBB, palette images only
};

// Called once per decoded row: 3 bytes per pixel for RGB, 1 index per pixel for palette.
using RowSink = void (*)(void* context, const unsigned char* row);

// Decodes a non-interlaced PNG row by row with the transforms palvex asks libpng for
// (16-bit samples to their high byte, 1, 2 and 4-bit pixels to a byte each). `ready`, when
// given, is called once the header is known and before the first row. False on any error.
bool DecodePngRows(const char* path, PngHeader& header, RowSink sink, void* context,
                   void (*ready)(void* context, const PngHeader& header) = nullptr);

}  // namespace bench
