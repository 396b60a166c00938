#pragma once

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <memory>
#include <vector>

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

// Decodes every row into `sink`, through one row buffer, or, for an interlaced image
// (`passes` above 1), through the whole image until its last pass.
template <class RowSink>
RowsOutcome ReadAllRows(png_structp png, png_infop info, int passes, png_uint_32 height,
                        RowSink& sink) {
  const std::size_t row_bytes = png_get_rowbytes(png, info);
  // Not zero-filled: libpng writes every byte before it is read, and a file that claims a
  // large interlaced image but ends early then costs address space, not memory.
  const auto buffer =
      std::make_unique_for_overwrite<png_byte[]>(passes == 1 ? row_bytes : row_bytes * height);
  std::vector<png_bytep> rows;
  if (passes != 1) {
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = buffer.get() + y * row_bytes;
  }
  return ReadRows(png, info, buffer.get(), rows.empty() ? nullptr : rows.data(), height, sink);
}

}  // namespace palvex
