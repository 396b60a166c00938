// Loads an RGB or palette PNG into the converter's image.
//
// libpng reports errors by longjmp to the setjmp armed in the function that made the call.
// The functions that arm it (ReadHeader here, ReadRows in png/read_rows.h) keep no object
// with a destructor in their frames, and read nothing after the jump but their own return;
// every buffer libpng writes into belongs to a caller the jump never leaves.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include "image/color_numbering.h"
#include "image/image_converter.h"
#include "image/open_file.h"
#include "platform/console.h"
#include "platform/large_pages.h"
#include "png/png_setup.h"
#include "png/read_rows.h"

namespace palvex {
namespace {

using platform::Print;
using platform::Stream;

// Turns decoded rows into palette indices, row by row, as they come.
class RowDecoder {
 public:
  explicit RowDecoder(IndexedImage& image) : image_(image) {}

  bool Prepare() {
    if (image_.color_type == PNG_COLOR_TYPE_RGB) {
      numbering_ = std::make_unique<ColorNumbering>();
      if (!numbering_->ok()) {
        Print(Stream::kErr, L"Error... Out of memory\n");
        return false;
      }
    }
    row_indices_.resize(image_.width);
    // Reserved, not filled: a file whose data ends early fails before it costs the memory.
    if (image_.color_type == PNG_COLOR_TYPE_RGB || image_.color_type == PNG_COLOR_TYPE_PALETTE) {
      image_.pixels.reserve(image_.pixel_num);
      platform::AdviseLargePages(image_.pixels.data(),
                                 image_.pixels.capacity() * sizeof(image_.pixels[0]));
    }
    return true;
  }

  // False, after an error line, when memory runs out. An index the palette lacks is only
  // noted here (see RefuseIndexBeyondPalette).
  bool AddRow(const png_byte* row) {
    const std::int32_t width = image_.width;
    // The row's indices are gathered in a buffer of its own and appended at once: stores
    // into the image's vectors inside the loop would make the compiler reload every field
    // they might alias on every pixel.
    std::int32_t* indices = row_indices_.data();
    if (image_.color_type == PNG_COLOR_TYPE_RGB) {
      ColorNumbering& numbering = *numbering_;
      std::vector<std::int32_t>& palette = image_.palette;
      std::uint32_t last_color = last_color_;
      std::int32_t last_index = last_index_;
      for (std::int32_t x = 0; x < width; ++x, row += 3) {
        const std::uint32_t color = (std::uint32_t{row[0]} << 16) | (row[1] << 8) | row[2];
        // Runs of one colour are common in drawings and icons; they skip the table.
        if (color != last_color) {
          last_index = numbering.IndexOf(color, palette);
          if (last_index < 0) {
            Print(Stream::kErr, L"Error... Out of memory\n");
            return false;
          }
          last_color = color;
        }
        indices[x] = last_index;
      }
      last_color_ = last_color;
      last_index_ = last_index;
    } else if (image_.color_type == PNG_COLOR_TYPE_PALETTE) {
      const std::int32_t color_num = image_.color_num;
      std::int32_t* used = image_.used.data();
      for (std::int32_t x = 0; x < width; ++x) {
        const std::int32_t index = row[x];
        if (index >= color_num) {
          if (first_index_beyond_palette_ < 0) first_index_beyond_palette_ = index;
        } else {
          used[index] = 1;
        }
        indices[x] = index;
      }
    } else {
      // Other colour types are decoded to the end, so that damaged data is reported as such,
      // and refused afterwards.
      return true;
    }
    image_.pixels.insert(image_.pixels.end(), indices, indices + width);
    return true;
  }

  // The first index the palette lacks is refused only once the whole file has been read,
  // so that damage anywhere in it is reported as such, before this.
  bool RefuseIndexBeyondPalette() const {
    if (first_index_beyond_palette_ < 0) return false;
    Print(Stream::kErr, L"Error... Pixel index %d is beyond the %d colors of the palette\n",
          first_index_beyond_palette_, image_.color_num);
    return true;
  }

  void Finish() {
    if (image_.color_type == PNG_COLOR_TYPE_RGB) {
      numbering_.reset();  // before `used` grows, to keep the peak of memory down
      image_.color_num = static_cast<std::int32_t>(image_.palette.size());
      image_.used.reserve(image_.color_num);
      platform::AdviseLargePages(image_.used.data(),
                                 image_.used.capacity() * sizeof(image_.used[0]));
      image_.used.assign(image_.color_num, 1);
    }
  }

 private:
  IndexedImage& image_;
  std::unique_ptr<ColorNumbering> numbering_;
  std::vector<std::int32_t> row_indices_;
  std::uint32_t last_color_ = 0xFFFFFFFF;  // no 24-bit colour: the first pixel looks it up
  std::int32_t last_index_ = 0;
  std::int32_t first_index_beyond_palette_ = -1;
};

// Reads every chunk up to the image data and sets up the transforms: 16-bit samples to their
// high byte, 1, 2 and 4-bit pixels to a byte each, interlacing resolved. False when libpng
// raised an error (it has printed its line).
bool ReadHeader(png_structp png, png_infop info, std::FILE* file, int& passes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_sig_bytes(png, 8);
  // No ancillary chunk can change the colours or indices read here (tRNS, which libpng
  // keeps apart, has no effect either), so they are skipped unread. libpng would otherwise
  // allocate and clear whatever length such a chunk claims, gigabytes for a file of a few
  // hundred bytes, before it finds the data missing.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(png, info);
  png_set_strip_16(png);
  png_set_packing(png);
  passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

bool DecodePng(png_structp png, png_infop info, std::FILE* file, IndexedImage& image) {
  int passes = 1;
  if (!ReadHeader(png, info, file, passes)) return false;

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!WithinPixelLimit(width, height)) return false;
  image.width = static_cast<std::int32_t>(width);
  image.height = static_cast<std::int32_t>(height);
  image.bit_num = png_get_bit_depth(png, info);
  image.pixel_num = image.width * image.height;
  image.color_type = png_get_color_type(png, info);

  if (image.color_type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp plte = nullptr;
    int entries = 0;
    png_get_PLTE(png, info, &plte, &entries);
    image.color_num = entries;
    image.palette.resize(entries);
    image.used.assign(entries, 0);
    for (int i = 0; i < entries; ++i) {
      image.palette[i] = (plte[i].red << 16) | (plte[i].green << 8) | plte[i].blue;
    }
  }

  RowDecoder decoder(image);
  if (!decoder.Prepare()) return false;
  if (ReadAllRows(png, info, passes, height, decoder) != RowsOutcome::kRead) return false;
  if (decoder.RefuseIndexBeyondPalette()) return false;

  if (image.color_type != PNG_COLOR_TYPE_RGB && image.color_type != PNG_COLOR_TYPE_PALETTE) {
    Print(Stream::kErr, L"Error... This PNG format is not supported\n");
    return false;
  }
  decoder.Finish();
  return true;
}

}  // namespace

bool ImageConverter::ReadPng(const wchar_t* path) {
  IndexedImage& image = this->image();
  ResetImage(image);

  std::FILE* file = OpenFile(path, L"rb");
  if (file == nullptr) {
    Print(Stream::kErr, L"Error... File %ls cannot be opened\n", path);
    return false;
  }
  png_byte signature[8] = {};
  if (std::fread(signature, 1, sizeof signature, file) < sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    Print(Stream::kErr, L"Error... File %ls not PNG\n", path);
    std::fclose(file);
    return false;
  }
  png_structp png = nullptr;
  png_infop info = nullptr;
  if (!CreateReadStructs(png, info)) {
    std::fclose(file);
    return false;
  }
  const bool read = DecodePng(png, info, file, image);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  // The pixels were reserved for the size the header claimed; a file that ends early must
  // not keep up to a gigabyte of it for the rest of the run.
  if (!read) std::vector<std::int32_t>().swap(image.pixels);
  return read;
}

}  // namespace palvex
