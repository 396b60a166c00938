/*
 * Streams a PNG through libpng one row at a time, reusing a single row buffer. The header step
 * fixes the transforms, then the row step hands each row to the sink. A libpng error in either
 * jumps back to that step's setjmp and becomes false, so cleanup stays in one place.
 */
#include "png_rows.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace bench {
namespace {

// The frames that arm setjmp hold nothing with a destructor.
bool ReadHeader(png_structp png, png_infop info, std::FILE* file) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_read_info(png, info);
  png_set_strip_16(png);
  png_set_packing(png);
  // Applies the transforms to the row size: 3000 RGB pixels of 16 bits take 9000 bytes, not 18000.
  png_read_update_info(png, info);
  return true;
}

bool ReadRows(png_structp png, png_infop info, png_bytep row, png_uint_32 height, RowSink sink,
              void* context) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (png_uint_32 y = 0; y < height; ++y) {
    png_read_row(png, row, nullptr);
    // The next row overwrites this buffer, so a sink must copy what it keeps.
    sink(context, row);
  }
  png_read_end(png, info);
  return true;
}

}  // namespace

bool DecodePngRows(const char* path, PngHeader& header, RowSink sink, void* context,
                   void (*ready)(void* context, const PngHeader& header)) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Interlaced rows would need several passes; ReadRows makes one.
  bool ok = png != nullptr && info != nullptr && ReadHeader(png, info, file) &&
            png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
  if (ok) {
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    header.color_type = png_get_color_type(png, info);
    header.palette.clear();
    if (header.color_type == PNG_COLOR_TYPE_PALETTE) {
      png_colorp plte = nullptr;
      int entries = 0;
      png_get_PLTE(png, info, &plte, &entries);
      for (int i = 0; i < entries; ++i) {
        header.palette.push_back((plte[i].red << 16) | (plte[i].green << 8) | plte[i].blue);
      }
    }
    if (ready != nullptr) ready(context, header);
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    ok = ReadRows(png, info, row.data(), header.height, sink, context);
  }
  // Also reached when creation failed: libpng returns at once on a null png.
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return ok;
}

}  // namespace bench
