#pragma once

#include <cstdio>

#include "image/indexed_image.h"

namespace palvex {

// libpng's write structures for one indexed PNG, made before the file is opened so that a
// failure to make them leaves no file behind. Writes colour type 3, 8 bits per pixel, IHDR,
// PLTE, IDAT and IEND only.
class IndexedPngWriter {
 public:
  IndexedPngWriter();  // an "Error... " line when libpng cannot make its structures
  ~IndexedPngWriter();
  IndexedPngWriter(const IndexedPngWriter&) = delete;
  IndexedPngWriter& operator=(const IndexedPngWriter&) = delete;

  bool ready() const { return png_ != nullptr; }
  // Writes `image` to the stream; false when libpng raised an error (it has printed its line).
  // Neither flushes nor closes the stream. Once only.
  bool Write(std::FILE* file, const IndexedImage& image);

 private:
  void* png_ = nullptr;   // png_structp, kept opaque so that png.h stays inside png/
  void* info_ = nullptr;  // png_infop
};

// Writes `image` to an open stream (a file or standard output) as the PNG that
// ImageConverter::WritePng makes. Flushes but does not close the stream. False for an image
// without pixels or colours, and when libpng (which prints its own line) or the stream fails.
bool WriteIndexedPng(std::FILE* file, const IndexedImage& image);

}  // namespace palvex
