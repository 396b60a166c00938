#pragma once

#include <cstdint>
#include <cstdio>

#include "image/expected.h"
#include "image/indexed_image.h"
#include "image/rgba_image.h"
#include "image/working_image.h"
#include "png/rgba_pixel_sink.h"

namespace palvex {

// Everything `fit` needs of a PNG: its pixels as 8-bit RGBA at the working size, what kind of
// file it was, and, for the kinds the conversion commands read (RGB and palette) with sides
// IM0 can hold, the indexed image exactly as ImageConverter::ReadPng builds it, so that a fit
// without loss writes the same bytes.
struct PngSource {
  std::int32_t width = 0;       // the file's own sides
  std::int32_t height = 0;
  RgbaImage pixels;             // at WorkingSize: the file's own pixels unless it is larger
  std::uint8_t color_type = 0;  // as in the file's header
  std::uint8_t bit_depth = 0;   // as in the file's header
  bool interlaced = false;
  bool transparent = false;     // some pixel has alpha below 255
  bool indexed_available = false;
  IndexedImage indexed;         // valid when indexed_available
};

// Reads any PNG that libpng reads from an open stream (a file or standard input); `name` is
// what the problem calls it. A file larger than the working size is reduced while its rows
// are read (see WorkingSize; `at_least` as there), never held whole. Applies the same pixel
// bound as ReadPng, before any pixel memory exists. The problem is empty when libpng's own
// line told it (see png_setup.cpp).
Expected<PngSource> ReadPngRgba(std::FILE* file, const wchar_t* name, Extent at_least = {});

// Reads any PNG that libpng reads, as ReadPngRgba does, and hands every pixel to `sink` as it
// is decoded: the rows in turn, or an interlaced file's passes one after the other. Holds no
// more than a row, whatever the image's size, and reads no further once the sink has seen
// enough. Applies the same pixel bound, before any pixel is decoded. The problem is empty when
// libpng's own line told it.
Expected<void> ReadPngPixels(std::FILE* file, const wchar_t* name, RgbaPixelSink& sink);

// The same from pixels decoded elsewhere (a browser's decoder, say): straight RGBA, four bytes
// a pixel, rows top to bottom. The source's kind is "RGBA 8-bit", as the pixels come. Applies
// the same pixel bound.
Expected<PngSource> SourceFromRgba(std::int32_t width, std::int32_t height,
                                   const std::uint8_t* rgba, Extent at_least = {});

}  // namespace palvex
