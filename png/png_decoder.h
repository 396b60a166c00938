#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>

#include "image/expected.h"
#include "image/indexed_image.h"
#include "png/png_header.h"
#include "png/rgba_pixel_sink.h"

namespace palvex {

// palvex's one way to read a PNG with libpng: ReadHeader, then ReadPixels into the indexed
// image the conversion commands use, or 8-bit RGBA, or both. Prints nothing of its own: a
// failure is returned, its problem empty when libpng's own line (see png_setup.cpp) told it.
class PngDecoder {
 public:
  PngDecoder() = default;
  ~PngDecoder();
  PngDecoder(const PngDecoder&) = delete;
  PngDecoder& operator=(const PngDecoder&) = delete;

  // Checks the signature, reads every chunk up to the image data and refuses an image beyond
  // palvex's pixel bound, before any pixel memory exists. `name` is what the problem calls the
  // file.
  Expected<void> ReadHeader(std::FILE* file, const wchar_t* name);
  const PngHeader& header() const { return header_; }

  // Decodes every row and the chunks after them. `indexed`, when given, receives the sides,
  // depth and colour type of any file and, for RGB and palette files, the image the conversion
  // commands use (16-bit samples to their high byte). `rgba`, when given, receives every pixel
  // as 8-bit RGBA (grey widened, tRNS to alpha, 16-bit samples to their high byte); an
  // interlaced file then goes to it pass by pass, without a buffer for the whole image, unless
  // `indexed` needs the rows in order too. A palette index beyond the PLTE is refused once
  // the whole file has been read, so that damage anywhere in it is reported as such first.
  // When `rgba` stops the decoding, the rest of the file is left unread, and the indexed
  // image unfinished; an index beyond the PLTE among the pixels decoded is refused all the
  // same.
  Expected<void> ReadPixels(IndexedImage* indexed, RgbaPixelSink* rgba);

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  PngHeader header_;
};

}  // namespace palvex
