#pragma once

#include <cstdint>
#include <cstdio>

#include "image/indexed_image.h"
#include "image/rgba_image.h"

namespace palvex {

// Everything `fit` needs of a PNG: its pixels as 8-bit RGBA, what kind of file it was, and,
// for the kinds the conversion commands read (RGB and palette), the indexed image exactly as
// ImageConverter::ReadPng builds it, so that a fit without loss writes the same bytes.
struct PngSource {
  RgbaImage pixels;
  std::uint8_t color_type = 0;  // as in the file's header
  std::uint8_t bit_depth = 0;   // as in the file's header
  bool interlaced = false;
  bool transparent = false;     // some pixel has alpha below 255
  bool indexed_available = false;
  IndexedImage indexed;         // valid when indexed_available
};

// Reads any PNG that libpng reads from an open stream (a file or standard input); `name` is
// what error lines call it. Applies the same pixel bound as ReadPng, before any pixel memory
// exists. Prints its own "Error... " line (or libpng's) and returns false on failure.
bool ReadPngRgba(std::FILE* file, const wchar_t* name, PngSource& source);

}  // namespace palvex
