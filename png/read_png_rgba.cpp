// Reads any PNG into 8-bit RGBA for `fit`, and an RGB or palette PNG also into the indexed
// image that ReadPng would build from it.
//
// libpng does the widening: low-bit grey to 8 bits, tRNS to alpha, grey to RGB, 16-bit
// samples to their high byte (as ReadPng does), and an opaque alpha byte where the file has
// none. Palette images are read as indices and looked up here instead, since the indices are
// needed for the indexed image and must be checked against the PLTE (libpng only warns, after
// the data, about an index beyond it).
//
// libpng reports errors by longjmp to the setjmp armed in the function that made the call.
// The functions that arm it (ReadHeader and SetTransforms here, ReadRows in png/read_rows.h)
// keep no object with a destructor in their frames and read nothing after the jump but their
// own return; every buffer libpng writes into belongs to a caller the jump never leaves.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include "image/color_numbering.h"
#include "im0/layout.h"
#include "image/image_limits.h"
#include "platform/console.h"
#include "png/png_setup.h"
#include "png/read_png_rgba.h"
#include "png/read_rows.h"

namespace palvex {
namespace {

using platform::Print;
using platform::Stream;

// Turns decoded rows into the RGBA pixels and, where it is kept, the indexed image.
class RgbaRowSink {
 public:
  RgbaRowSink(PngSource& source, png_colorp plte, int plte_entries, png_bytep alphas,
              int alpha_entries)
      : source_(source) {
    if (plte != nullptr) {
      for (int i = 0; i < plte_entries; ++i) {
        lookup_[i * 4] = plte[i].red;
        lookup_[i * 4 + 1] = plte[i].green;
        lookup_[i * 4 + 2] = plte[i].blue;
        lookup_[i * 4 + 3] = i < alpha_entries ? alphas[i] : 255;
      }
    }
    plte_entries_ = plte_entries;
  }

  // Reserved, not filled: a file whose data ends early fails before it costs the memory.
  bool Prepare() {
    const RgbaImage& pixels = source_.pixels;
    source_.pixels.rgba.reserve(std::size_t(pixels.width) * pixels.height * 4);
    if (source_.indexed_available && source_.color_type == PNG_COLOR_TYPE_RGB) {
      numbering_ = std::make_unique<ColorNumbering>();
      if (!numbering_->ok()) {
        Print(Stream::kErr, L"Error... Out of memory\n");
        return false;
      }
    }
    if (source_.indexed_available) source_.indexed.pixels.reserve(source_.indexed.pixel_num);
    if (source_.color_type == PNG_COLOR_TYPE_PALETTE) {
      row_rgba_.resize(std::size_t(pixels.width) * 4);
    }
    return true;
  }

  // A palette row holds one index a byte, any other row RGBA. False, after an error line,
  // when memory runs out. An index the PLTE lacks is only noted here, as ReadPng does (see
  // RefuseIndexBeyondPalette).
  bool AddRow(const png_byte* row) {
    const std::int32_t width = source_.pixels.width;
    std::vector<std::uint8_t>& rgba = source_.pixels.rgba;
    IndexedImage& indexed = source_.indexed;
    if (source_.color_type == PNG_COLOR_TYPE_PALETTE) {
      for (std::int32_t x = 0; x < width; ++x) {
        const int index = row[x];
        if (index >= plte_entries_ && first_index_beyond_palette_ < 0) {
          first_index_beyond_palette_ = index;
        }
        std::copy_n(lookup_ + index * 4, 4, row_rgba_.data() + std::size_t(x) * 4);
      }
      rgba.insert(rgba.end(), row_rgba_.begin(), row_rgba_.end());
      if (source_.indexed_available) {
        for (std::int32_t x = 0; x < width; ++x) {
          if (row[x] < plte_entries_) indexed.used[row[x]] = 1;
          indexed.pixels.push_back(row[x]);
        }
      }
      return true;
    }
    rgba.insert(rgba.end(), row, row + std::size_t(width) * 4);
    if (numbering_) {
      for (std::int32_t x = 0; x < width; ++x) {
        const png_byte* pixel = row + std::size_t(x) * 4;
        const std::uint32_t color = (std::uint32_t{pixel[0]} << 16) | (pixel[1] << 8) | pixel[2];
        const std::int32_t index = numbering_->IndexOf(color, indexed.palette);
        if (index < 0) {
          Print(Stream::kErr, L"Error... Out of memory\n");
          return false;
        }
        indexed.pixels.push_back(index);
      }
    }
    return true;
  }

  // The first index the PLTE lacks is refused only once the whole file has been read, so
  // that damage anywhere in it is reported as such, before this.
  bool RefuseIndexBeyondPalette() const {
    if (first_index_beyond_palette_ < 0) return false;
    Print(Stream::kErr, L"Error... Pixel index %d is beyond the %d colors of the palette\n",
          first_index_beyond_palette_, plte_entries_);
    return true;
  }

  void Finish() {
    const std::vector<std::uint8_t>& rgba = source_.pixels.rgba;
    for (std::size_t i = 3; i < rgba.size(); i += 4) {
      if (rgba[i] != 255) {
        source_.transparent = true;
        break;
      }
    }
    if (numbering_) {
      numbering_.reset();
      IndexedImage& indexed = source_.indexed;
      indexed.color_num = static_cast<std::int32_t>(indexed.palette.size());
      indexed.used.assign(indexed.color_num, 1);
    }
  }

 private:
  PngSource& source_;
  png_byte lookup_[256 * 4] = {};  // RGBA of each palette entry
  int plte_entries_ = 0;
  int first_index_beyond_palette_ = -1;
  std::vector<std::uint8_t> row_rgba_;  // one palette row looked up
  std::unique_ptr<ColorNumbering> numbering_;
};

// Reads every chunk up to the image data. False when libpng raised an error (it has printed
// its line).
bool ReadHeader(png_structp png, png_infop info, std::FILE* file) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_sig_bytes(png, 8);
  // As in ReadPng: no ancillary chunk but tRNS (which this call leaves to libpng) changes
  // the pixels, and a damaged one may claim gigabytes.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(png, info);
  return true;
}

// Sets up the transforms: palette images to one index a byte, everything else to 8-bit RGBA;
// interlacing resolved. False when libpng raised an error.
bool SetTransforms(png_structp png, png_infop info, int color_type, int& passes) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (color_type == PNG_COLOR_TYPE_PALETTE) {
    png_set_packing(png);
  } else {
    png_set_expand(png);  // grey below 8 bits to 8, tRNS to an alpha channel
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // only where there is no alpha yet
  }
  passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

bool DecodePng(png_structp png, png_infop info, std::FILE* file, PngSource& source) {
  if (!ReadHeader(png, info, file)) return false;

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!WithinPixelLimit(width, height)) return false;
  source.color_type = png_get_color_type(png, info);
  source.bit_depth = png_get_bit_depth(png, info);
  source.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  source.pixels.width = static_cast<std::int32_t>(width);
  source.pixels.height = static_cast<std::int32_t>(height);

  png_colorp plte = nullptr;
  int plte_entries = 0;
  png_bytep alphas = nullptr;
  int alpha_entries = 0;
  if (source.color_type == PNG_COLOR_TYPE_PALETTE) {
    png_get_PLTE(png, info, &plte, &plte_entries);
    png_get_tRNS(png, info, &alphas, &alpha_entries, nullptr);
  }

  // The indexed image serves only a lossless fit, which IM0's one-byte sides rule out for
  // larger images; they are spared its memory.
  const bool indexable = source.color_type == PNG_COLOR_TYPE_RGB ||
                         source.color_type == PNG_COLOR_TYPE_PALETTE;
  if (indexable && width <= im0::kMaxSide && height <= im0::kMaxSide) {
    source.indexed_available = true;
    IndexedImage& indexed = source.indexed;
    indexed.color_type = source.color_type;
    indexed.width = source.pixels.width;
    indexed.height = source.pixels.height;
    indexed.pixel_num = indexed.width * indexed.height;
    indexed.bit_num = 8;  // as ReadPng leaves it: one byte an index until the palette is reduced
    if (source.color_type == PNG_COLOR_TYPE_PALETTE) {
      indexed.color_num = plte_entries;
      indexed.used.assign(plte_entries, 0);
      for (int i = 0; i < plte_entries; ++i) {
        indexed.palette.push_back((plte[i].red << 16) | (plte[i].green << 8) | plte[i].blue);
      }
    }
  }

  int passes = 1;
  if (!SetTransforms(png, info, source.color_type, passes)) return false;

  RgbaRowSink sink(source, plte, plte_entries, alphas, alpha_entries);
  if (!sink.Prepare()) return false;
  if (ReadAllRows(png, info, passes, height, sink) != RowsOutcome::kRead) return false;
  if (sink.RefuseIndexBeyondPalette()) return false;
  sink.Finish();
  return true;
}

}  // namespace

bool ReadPngRgba(std::FILE* file, const wchar_t* name, PngSource& source) {
  source = PngSource{};
  png_byte signature[8] = {};
  if (std::fread(signature, 1, sizeof signature, file) < sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    Print(Stream::kErr, L"Error... File %ls not PNG\n", name);
    return false;
  }
  png_structp png = nullptr;
  png_infop info = nullptr;
  if (!CreateReadStructs(png, info)) return false;
  const bool read = DecodePng(png, info, file, source);
  png_destroy_read_struct(&png, &info, nullptr);
  // A file that ends early must not keep what was reserved for the size its header claimed.
  if (!read) source = PngSource{};
  return read;
}

}  // namespace palvex
