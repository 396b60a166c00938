#pragma once

#include <string>

#include "image/rgb_image.h"
#include "image/rgba_image.h"

namespace bench {

// Reads any PNG that libpng reads as 8-bit RGBA, with no gamma or colour-space change: the
// samples as stored, 16-bit ones cut to their high byte, grey copied to R, G and B, palette and
// tRNS expanded, an opaque alpha added where the file has none. False on any error.
bool ReadRgba(const std::string& path, palvex::RgbaImage& image);

// Reads a PNG as opaque RGB; false as above, or when some pixel is not fully opaque.
bool ReadRgb(const std::string& path, palvex::RgbImage& image);

// Writes an 8-bit RGB or RGBA PNG without ancillary chunks, so that peers see plain sRGB
// samples and the same pixels always give the same bytes.
bool WriteRgb(const std::string& path, const palvex::RgbImage& image);
bool WriteRgba(const std::string& path, const palvex::RgbaImage& image);

// Width, height and colour type from the header alone; false when it is not a PNG.
bool PeekHeader(const std::string& path, int& width, int& height, int& color_type);

// The side of one of the icons the benchmarks take, a square RGBA PNG of 16, 22, 24 or 32 px
// (from its header alone); 0 for any other file.
int BenchmarkIconSide(const std::string& path);

}  // namespace bench
