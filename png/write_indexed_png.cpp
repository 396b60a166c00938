// Writes an indexed image (the converter's, or one from `fit`) as a PNG of colour type 3,
// 8 bits per pixel, with the chunks IHDR, PLTE, IDAT and IEND only.
//
// libpng reports errors by longjmp to the setjmp in WriteChunks, which keeps no object with
// a destructor in its frame; the row and palette buffers belong to its caller.
#include "png/write_indexed_png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "png/png_setup.h"

namespace palvex {
namespace {

// False when libpng raised an error (it has printed its line).
bool WriteChunks(png_structp png, png_infop info, std::FILE* file, const IndexedImage& image,
                 png_colorp palette, png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, image.color_num);
  png_write_info(png, info);
  const std::int32_t* pixel = image.pixels.data();
  for (std::int32_t y = 0; y < image.height; ++y) {
    for (std::int32_t x = 0; x < image.width; ++x) row[x] = static_cast<png_byte>(*pixel++);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

// Writes `image` through structures made by the caller; false when libpng raised an error.
bool WriteWithStructs(png_structp png, png_infop info, std::FILE* file,
                      const IndexedImage& image) {
  // libpng keeps its own copy of the palette; a count above 256 is its error to report.
  std::vector<png_color> palette(image.color_num);
  for (std::int32_t i = 0; i < image.color_num; ++i) {
    const std::int32_t color = image.palette[i];
    palette[i] = {static_cast<png_byte>(color >> 16), static_cast<png_byte>(color >> 8),
                  static_cast<png_byte>(color)};
  }
  std::vector<png_byte> row(image.width);
  return WriteChunks(png, info, file, image, palette.data(), row.data());
}

}  // namespace

IndexedPngWriter::IndexedPngWriter() {
  png_structp png = nullptr;
  png_infop info = nullptr;
  made_ = CreateWriteStructs(png, info);
  if (!made_) return;
  png_ = png;
  info_ = info;
}

IndexedPngWriter::~IndexedPngWriter() {
  if (png_ == nullptr) return;
  png_structp png = static_cast<png_structp>(png_);
  png_infop info = static_cast<png_infop>(info_);
  png_destroy_write_struct(&png, &info);
}

Expected<void> IndexedPngWriter::Write(std::FILE* file, const IndexedImage& image) {
  if (!made_) return made_;
  if (!WriteWithStructs(static_cast<png_structp>(png_), static_cast<png_infop>(info_), file,
                        image)) {
    return Problem();
  }
  return {};
}

Expected<void> WriteIndexedPng(std::FILE* file, const IndexedImage& image) {
  if (image.color_num == 0 || image.pixel_num == 0) return Problem();
  IndexedPngWriter writer;
  if (Expected<void> written = writer.Write(file, image); !written) return written;
  if (std::fflush(file) != 0 || std::ferror(file) != 0) return Problem();
  return {};
}

}  // namespace palvex
