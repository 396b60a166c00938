#pragma once

#include <cstdio>

#include "image/expected.h"
#include "image/indexed_image.h"

namespace palvex {

// libpng's write structures for one indexed PNG, made before the file is opened so that a
// failure to make them leaves no file behind. Writes colour type 3, 8 bits per pixel, IHDR,
// PLTE, IDAT and IEND only.
class IndexedPngWriter {
 public:
  IndexedPngWriter();
  ~IndexedPngWriter();
  IndexedPngWriter(const IndexedPngWriter&) = delete;
  IndexedPngWriter& operator=(const IndexedPngWriter&) = delete;

  // Whether libpng made its structures, and the call that failed when it could not.
  const Expected<void>& made() const { return made_; }
  // Writes `image` to the stream; a failure when libpng raised an error (its own line told
  // it, see png_setup.cpp). Neither flushes nor closes the stream. Once only.
  Expected<void> Write(std::FILE* file, const IndexedImage& image);

 private:
  void* png_ = nullptr;   // png_structp, kept opaque so that png.h stays inside png/
  void* info_ = nullptr;  // png_infop
  Expected<void> made_;
};

// Writes `image` to an open stream (a file or standard output) as the PNG that
// ImageConverter::WritePng makes. Flushes but does not close the stream. Fails for an image
// without pixels or colours, and when libpng (whose own line tells why) or the stream fails;
// the problem then names only a structure libpng could not make.
Expected<void> WriteIndexedPng(std::FILE* file, const IndexedImage& image);

}  // namespace palvex
