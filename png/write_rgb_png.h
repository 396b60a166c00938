#pragma once

#include <cstdint>
#include <cstdio>

#include "image/expected.h"

namespace palvex {

// Writes an opaque RGB raster (three bytes a pixel, row-major) to an open stream as an 8-bit
// RGB PNG. Flushes but does not close the stream. Fails when libpng (whose own line tells
// why) or the stream fails; the problem then names only a structure libpng could not make.
Expected<void> WriteRgbPng(std::FILE* file, std::int32_t width, std::int32_t height,
                 const std::uint8_t* rgb);

}  // namespace palvex
