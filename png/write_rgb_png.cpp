// libpng reports errors by longjmp to the setjmp in WriteRows, which keeps no object with a
// destructor in its frame.
#include "png/write_rgb_png.h"

#include <png.h>

#include <csetjmp>

#include "png/png_setup.h"

namespace palvex {
namespace {

// Streams a packed RGB raster to an open file as a PNG, one row at a time straight from the
// caller's memory, then releases libpng's structures and checks the stream.
bool WriteRows(png_structp png, png_infop info, std::FILE* file, std::int32_t width,
               std::int32_t height, const std::uint8_t* rgb) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::int32_t y = 0; y < height; ++y) {
    // Rows are packed without padding: at width 100, row 2 starts at byte 600. The cast comes
    // first so the whole product is std::size_t.
    png_write_row(png, rgb + std::size_t(y) * width * 3);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

Expected<void> WriteRgbPng(std::FILE* file, std::int32_t width, std::int32_t height,
                           const std::uint8_t* rgb) {
  png_structp png = nullptr;
  png_infop info = nullptr;
  if (Expected<void> made = CreateWriteStructs(png, info); !made) return made;
  bool written = WriteRows(png, info, file, width, height, rgb);
  // Reached after a libpng error too, since the jump ends inside WriteRows.
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may meet a full disk only at this flush.
  if (std::fflush(file) != 0 || std::ferror(file) != 0) written = false;
  if (!written) return Problem();
  return {};
}

}  // namespace palvex
