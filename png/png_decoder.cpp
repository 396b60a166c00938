// libpng reports errors by longjmp to the setjmp armed in the function that made the call.
// The functions that arm it here (ReadInfo, SetTransforms, ReadRows, ReadPasses) keep no
// object with a destructor in their frames and read nothing after the jump but their own
// return; every buffer libpng writes into belongs to a caller the jump never leaves.
#include "png/png_decoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "png/indexed_image_builder.h"
#include "png/png_setup.h"
#include "platform/wide_text.h"

namespace palvex {
namespace {

// Hands each decoded row to whoever wants it: the indexed image, the RGBA pixels (palette
// indices looked up in the PLTE and tRNS first), and notes the first palette index, in raster
// order, that the PLTE lacks.
class RowRouter {
 public:
  RowRouter(const PngHeader& header, png_colorp plte, int plte_entries, png_bytep alphas,
            int alpha_entries, IndexedImageBuilder* indexed, RgbaPixelSink* rgba)
      : width_(header.width),
        palette_(header.color_type == PNG_COLOR_TYPE_PALETTE),
        plte_entries_(plte_entries),
        indexed_(indexed),
        rgba_(rgba) {
    if (palette_ && rgba_ != nullptr) {
      for (int i = 0; i < plte_entries; ++i) {
        lookup_[i * 4] = plte[i].red;
        lookup_[i * 4 + 1] = plte[i].green;
        lookup_[i * 4 + 2] = plte[i].blue;
        lookup_[i * 4 + 3] = i < alpha_entries ? alphas[i] : 255;
      }
      row_rgba_.resize(std::size_t(width_) * 4);
    }
  }

  // The next whole row, in raster order. False when decoding is to end here: when memory
  // runs out, or when the RGBA sink has seen enough (see stopped()).
  bool AddRow(const png_byte* row) {
    if (palette_) NoteIndicesBeyondPalette(next_row_, 0, 1, width_, row);
    if (indexed_ != nullptr && !indexed_->AddRow(row)) return false;
    if (rgba_ != nullptr && !SendRgba(next_row_, 0, 1, width_, row)) return false;
    ++next_row_;
    return true;
  }

  // One row of an interlaced file's pass: `count` pixels of row y from column x0 on, `step`
  // apart. RGBA only: the indexed image needs whole rows. False when the sink has seen enough.
  bool AddPassRow(std::int32_t y, std::int32_t x0, std::int32_t step, std::int32_t count,
                  const png_byte* row) {
    if (palette_) NoteIndicesBeyondPalette(y, x0, step, count, row);
    return SendRgba(y, x0, step, count, row);
  }

  // Whether the RGBA sink ended the decoding.
  bool stopped() const { return stopped_; }

  // The refusal of the first index the PLTE lacks, if any.
  Expected<void> RefuseIndexBeyondPalette() const {
    if (first_beyond_index_ < 0) return {};
    return Problem("Pixel index " + std::to_string(first_beyond_index_) + " is beyond the " +
                   std::to_string(plte_entries_) + " colors of the palette");
  }

 private:
  void NoteIndicesBeyondPalette(std::int32_t y, std::int32_t x0, std::int32_t step,
                                std::int32_t count, const png_byte* row) {
    // One pass that the compiler vectorises finds the rare row with such an index.
    png_byte highest = 0;
    for (std::int32_t k = 0; k < count; ++k) highest = std::max(highest, row[k]);
    if (highest < plte_entries_) return;
    for (std::int32_t k = 0; k < count; ++k) {
      if (row[k] < plte_entries_) continue;
      const std::uint64_t position = std::uint64_t(y) * width_ + x0 + std::uint64_t(k) * step;
      if (position < first_beyond_position_) {
        first_beyond_position_ = position;
        first_beyond_index_ = row[k];
      }
      return;  // the row's later pixels come later in raster order
    }
  }

  bool SendRgba(std::int32_t y, std::int32_t x0, std::int32_t step, std::int32_t count,
                const png_byte* row) {
    if (palette_) {
      for (std::int32_t k = 0; k < count; ++k) {
        std::memcpy(row_rgba_.data() + std::size_t(k) * 4, lookup_ + row[k] * 4, 4);
      }
      row = row_rgba_.data();
    }
    stopped_ = !rgba_->AddPixels(y, x0, step, count, row);
    return !stopped_;
  }

  const std::int32_t width_;
  const bool palette_;
  const int plte_entries_;
  IndexedImageBuilder* const indexed_;
  RgbaPixelSink* const rgba_;
  png_byte lookup_[256 * 4] = {};  // RGBA of each palette entry; none beyond the PLTE
  std::vector<png_byte> row_rgba_;  // one palette row looked up
  std::int32_t next_row_ = 0;
  std::uint64_t first_beyond_position_ = std::numeric_limits<std::uint64_t>::max();
  int first_beyond_index_ = -1;
  bool stopped_ = false;
};

enum class RowsOutcome { kRead, kStopped, kLibpngError, kOutOfMemory };

// Reads every chunk up to the image data. False when libpng raised an error (it has printed
// its line).
bool ReadInfo(png_structp png, png_infop info, std::FILE* file) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_sig_bytes(png, 8);
  // No ancillary chunk but tRNS (which this call leaves to libpng) can change the colours or
  // indices read here, so they are skipped unread. libpng would otherwise allocate and clear
  // whatever length such a chunk claims, gigabytes for a file of a few hundred bytes, before
  // it finds the data missing.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(png, info);
  return true;
}

// Sets up libpng's transforms: for the indexed image, 16-bit samples to their high byte and
// 1, 2 and 4-bit pixels to a byte each; for RGBA, palette images to one index a byte and
// everything else to 8-bit RGBA. Interlacing resolved by libpng when `whole_rows`. False
// when libpng raised an error.
bool SetTransforms(png_structp png, png_infop info, int color_type, bool to_rgba,
                   bool whole_rows, int& passes) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (!to_rgba) {
    png_set_strip_16(png);
    png_set_packing(png);
  } else if (color_type == PNG_COLOR_TYPE_PALETTE) {
    png_set_packing(png);
  } else {
    png_set_expand(png);  // grey below 8 bits to 8, tRNS to an alpha channel
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // only where there is no alpha yet
  }
  passes = whole_rows ? png_set_interlace_handling(png) : 1;
  png_read_update_info(png, info);
  return true;
}

// Decodes the image data and the chunks after it, handing each whole row to the router. A
// non-interlaced image goes through one row buffer; an interlaced one needs every row at once
// (`rows`) until its last pass.
RowsOutcome ReadRows(png_structp png, png_infop info, png_bytep row_buffer, png_bytepp rows,
                     std::int32_t height, RowRouter& router) {
  if (setjmp(png_jmpbuf(png))) return RowsOutcome::kLibpngError;
  if (rows == nullptr) {
    for (std::int32_t y = 0; y < height; ++y) {
      png_read_row(png, row_buffer, nullptr);
      if (!router.AddRow(row_buffer)) {
        return router.stopped() ? RowsOutcome::kStopped : RowsOutcome::kOutOfMemory;
      }
    }
  } else {
    png_read_image(png, rows);
    for (std::int32_t y = 0; y < height; ++y) {
      if (!router.AddRow(rows[y])) {
        return router.stopped() ? RowsOutcome::kStopped : RowsOutcome::kOutOfMemory;
      }
    }
  }
  png_read_end(png, info);
  return RowsOutcome::kRead;
}

// Decodes an interlaced image pass by pass through one row buffer, each pass's rows handed
// to the router where they lie in the image; then the chunks after the data.
RowsOutcome ReadPasses(png_structp png, png_infop info, png_bytep row_buffer,
                       const PngHeader& header, RowRouter& router) {
  if (setjmp(png_jmpbuf(png))) return RowsOutcome::kLibpngError;
  const png_uint_32 width = header.width, height = header.height;
  for (int pass = 0; pass < PNG_INTERLACE_ADAM7_PASSES; ++pass) {
    const png_uint_32 columns = PNG_PASS_COLS(width, pass);
    const png_uint_32 rows = PNG_PASS_ROWS(height, pass);
    if (columns == 0 || rows == 0) continue;  // libpng skips an empty pass too
    for (png_uint_32 row = 0; row < rows; ++row) {
      png_read_row(png, row_buffer, nullptr);
      if (!router.AddPassRow(static_cast<std::int32_t>(PNG_ROW_FROM_PASS_ROW(row, pass)),
                             static_cast<std::int32_t>(PNG_PASS_START_COL(pass)),
                             1 << PNG_PASS_COL_SHIFT(pass), static_cast<std::int32_t>(columns),
                             row_buffer)) {
        return RowsOutcome::kStopped;
      }
    }
  }
  png_read_end(png, info);
  return RowsOutcome::kRead;
}

}  // namespace

PngDecoder::~PngDecoder() {
  if (png_ != nullptr) png_destroy_read_struct(&png_, &info_, nullptr);
}

Expected<void> PngDecoder::ReadHeader(std::FILE* file, const wchar_t* name) {
  png_byte signature[8] = {};
  if (std::fread(signature, 1, sizeof signature, file) < sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    return Problem("File " + platform::EncodeBytes(name) + " not PNG");
  }
  if (Expected<void> made = CreateReadStructs(png_, info_); !made) return made;
  if (!ReadInfo(png_, info_, file)) return Problem();
  const png_uint_32 width = png_get_image_width(png_, info_);
  const png_uint_32 height = png_get_image_height(png_, info_);
  if (Expected<void> within = WithinPixelLimit(width, height); !within) return within;
  header_.width = static_cast<std::int32_t>(width);
  header_.height = static_cast<std::int32_t>(height);
  header_.color_type = png_get_color_type(png_, info_);
  header_.bit_depth = png_get_bit_depth(png_, info_);
  header_.interlaced = png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE;
  return {};
}

Expected<void> PngDecoder::ReadPixels(IndexedImage* indexed, RgbaPixelSink* rgba) {
  const int color_type = header_.color_type;
  // An interlaced file's passes go straight to the RGBA pixels; the indexed image numbers
  // colours in raster order and so needs libpng to gather the passes into whole rows.
  const bool by_pass = header_.interlaced && indexed == nullptr && rgba != nullptr;
  int passes = 1;
  if (!SetTransforms(png_, info_, color_type, rgba != nullptr, !by_pass, passes)) {
    return Problem();
  }

  png_colorp plte = nullptr;
  int plte_entries = 0;
  png_bytep alphas = nullptr;
  int alpha_entries = 0;
  if (color_type == PNG_COLOR_TYPE_PALETTE) {
    png_get_PLTE(png_, info_, &plte, &plte_entries);
    if (rgba != nullptr) png_get_tRNS(png_, info_, &alphas, &alpha_entries, nullptr);
  }

  IndexedImageBuilder builder;
  IndexedImageBuilder* building = nullptr;
  if (indexed != nullptr) {
    indexed->width = header_.width;
    indexed->height = header_.height;
    indexed->bit_num = png_get_bit_depth(png_, info_);  // 8 for RGB and palette files now
    indexed->pixel_num = header_.width * header_.height;
    indexed->color_type = header_.color_type;
    if (color_type == PNG_COLOR_TYPE_PALETTE) {
      indexed->color_num = plte_entries;
      indexed->palette.resize(plte_entries);
      for (int i = 0; i < plte_entries; ++i) {
        indexed->palette[i] = (plte[i].red << 16) | (plte[i].green << 8) | plte[i].blue;
      }
    }
    // Other kinds are decoded to the end all the same, so that damaged data is reported as
    // such, and left to the caller to refuse.
    if (color_type == PNG_COLOR_TYPE_RGB || color_type == PNG_COLOR_TYPE_PALETTE) {
      if (!builder.Start(*indexed, rgba != nullptr ? 4 : 3)) return Problem("Out of memory");
      building = &builder;
    }
  }

  RowRouter router(header_, plte, plte_entries, alphas, alpha_entries, building, rgba);
  const std::size_t row_bytes = png_get_rowbytes(png_, info_);
  const bool whole_image = passes != 1;
  // Not zero-filled: libpng writes every byte before it is read, and a file that claims a
  // large interlaced image but ends early then costs address space, not memory.
  const auto buffer = std::make_unique_for_overwrite<png_byte[]>(
      whole_image ? row_bytes * header_.height : row_bytes);
  RowsOutcome outcome;
  if (by_pass) {
    outcome = ReadPasses(png_, info_, buffer.get(), header_, router);
  } else {
    std::vector<png_bytep> rows;
    if (whole_image) {
      rows.resize(header_.height);
      for (std::int32_t y = 0; y < header_.height; ++y) rows[y] = buffer.get() + y * row_bytes;
    }
    outcome = ReadRows(png_, info_, buffer.get(), rows.empty() ? nullptr : rows.data(),
                       header_.height, router);
  }
  if (outcome == RowsOutcome::kLibpngError) return Problem();
  if (outcome == RowsOutcome::kOutOfMemory) return Problem("Out of memory");
  if (Expected<void> indices = router.RefuseIndexBeyondPalette(); !indices) return indices;
  if (building != nullptr && outcome == RowsOutcome::kRead) building->Finish();
  return {};
}

}  // namespace palvex
