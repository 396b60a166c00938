#pragma once

#include <cstdio>

#include "image/indexed_image.h"

namespace palvex {

// Writes `image` to an open stream (a file or standard output) as the PNG that
// ImageConverter::WritePng makes: colour type 3, 8 bits per pixel, IHDR, PLTE, IDAT and IEND
// only. Flushes but does not close the stream. False for an image without pixels or colours,
// and when libpng (which prints its own line) or the stream fails.
bool WriteIndexedPng(std::FILE* file, const IndexedImage& image);

}  // namespace palvex
