#pragma once

#include <png.h>

#include <csetjmp>

namespace palvex {

enum class RowsOutcome { kRead, kLibpngError, kRefused };

// Decodes the image data and the chunks after it, handing each row to `sink.AddRow`, which
// returns false (after its own error line) to stop. A non-interlaced image goes through one
// row buffer; an interlaced one needs every row at once (`rows`) until its last pass.
//
// libpng's errors longjmp to the setjmp here; this frame holds no object with a destructor,
// and the rows and the sink belong to the caller, which the jump never leaves.
template <class RowSink>
RowsOutcome ReadRows(png_structp png, png_infop info, png_bytep row_buffer, png_bytepp rows,
                     png_uint_32 height, RowSink& sink) {
  if (setjmp(png_jmpbuf(png))) return RowsOutcome::kLibpngError;
  if (rows == nullptr) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, row_buffer, nullptr);
      if (!sink.AddRow(row_buffer)) return RowsOutcome::kRefused;
    }
  } else {
    png_read_image(png, rows);
    for (png_uint_32 y = 0; y < height; ++y) {
      if (!sink.AddRow(rows[y])) return RowsOutcome::kRefused;
    }
  }
  png_read_end(png, info);
  return RowsOutcome::kRead;
}

}  // namespace palvex
