#pragma once

#include <cstdint>
#include <cstdio>

namespace palvex {

// Writes an opaque RGB raster (three bytes a pixel, row-major) to an open stream as an 8-bit
// RGB PNG. Flushes but does not close the stream. False when libpng (which prints its own
// line) or the stream fails.
bool WriteRgbPng(std::FILE* file, std::int32_t width, std::int32_t height,
                 const std::uint8_t* rgb);

}  // namespace palvex
