/*
 * Moves pixels between PNG files and the palvex image buffers through libpng, with a header reader
 * that uses plain stdio. A read runs in two stages: the first yields the size, the caller then
 * allocates the pixels and row pointers, and the second decodes into them. Writing builds row
 * pointers over the caller's samples and hands them over in one call. A libpng error jumps back to
 * the stage that was running, which returns false, so the caller still destroys the structs and
 * closes the file.
 */
#include "png_io.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

namespace bench {
namespace {

void Quiet(png_structp, png_const_charp) {}  // the themes' files carry harmless iCCP warnings

// The frames that arm setjmp hold nothing with a destructor; the caller owns every buffer.
bool ReadInfo(png_structp png, png_infop info, std::FILE* file, png_uint_32* width,
              png_uint_32* height) {
  // Each stage arms its own jump, because the one set here is dead once this function returns.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_read_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  return true;
}

bool ReadPixels(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // From here the row size reported by libpng reflects the conversions requested above, which the
  // next check relies on.
  png_read_update_info(png, info);
  // The caller spaced the rows width * 4 bytes apart, so any other layout would not fit them.
  // png_error jumps to the setjmp above and the function returns false.
  if (png_get_rowbytes(png, info) != png_get_image_width(png, info) * 4) png_error(png, "layout");
  png_read_image(png, rows);
  // Reads on to the end of the file, so one cut off after its pixel data still fails.
  png_read_end(png, nullptr);
  return true;
}

bool WriteRows(png_structp png, png_infop info, std::FILE* file, png_uint_32 width,
               png_uint_32 height, int color_type, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, color_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

bool Write(const std::string& path, std::int32_t width, std::int32_t height, int channels,
           const std::uint8_t* samples) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::vector<png_bytep> rows(height);
  for (std::int32_t y = 0; y < height; ++y) {
    // Rows lie end to end without padding: with width 10 and 3 channels, row 2 starts at byte 60.
    rows[y] = const_cast<png_bytep>(samples) + std::size_t(y) * width * channels;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = info != nullptr &&
            WriteRows(png, info, file, width, height,
                      channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, rows.data());
  png_destroy_write_struct(&png, &info);
  // fclose stands first so that it runs even after a failed write; it also flushes buffered bytes,
  // so its own failure makes the result false.
  ok = std::fclose(file) == 0 && ok;
  return ok;
}

}  // namespace

bool ReadRgba(const std::string& path, palvex::RgbaImage& image) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, Quiet);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  png_uint_32 width = 0, height = 0;
  // The size is checked before any allocation, which caps the buffer at 4096 * 4096 * 4 bytes, or
  // 64 MiB. Up to this point image is untouched.
  bool ok = info != nullptr && ReadInfo(png, info, file, &width, &height) && width > 0 &&
            height > 0 && width <= 4096 && height <= 4096;
  if (ok) {
    image.width = static_cast<std::int32_t>(width);
    image.height = static_cast<std::int32_t>(height);
    image.rgba.assign(std::size_t(width) * height * 4, 0);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.rgba.data() + std::size_t(y) * width * 4;
    ok = ReadPixels(png, info, rows.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return ok;
}

bool ReadRgb(const std::string& path, palvex::RgbImage& image) {
  palvex::RgbaImage rgba;
  if (!ReadRgba(path, rgba)) return false;
  image.width = rgba.width;
  image.height = rgba.height;
  image.rgb.resize(std::size_t(rgba.width) * rgba.height * 3);
  for (std::size_t i = 0, n = std::size_t(rgba.width) * rgba.height; i < n; ++i) {
    // A single pixel with alpha below 255 rejects the whole file; image already has its new size
    // by then, so its contents count only on true.
    if (rgba.rgba[i * 4 + 3] != 255) return false;
    for (int c = 0; c < 3; ++c) image.rgb[i * 3 + c] = rgba.rgba[i * 4 + c];
  }
  return true;
}

bool WriteRgb(const std::string& path, const palvex::RgbImage& image) {
  return Write(path, image.width, image.height, 3, image.rgb.data());
}

bool WriteRgba(const std::string& path, const palvex::RgbaImage& image) {
  return Write(path, image.width, image.height, 4, image.rgba.data());
}

bool PeekHeader(const std::string& path, int& width, int& height, int& color_type) {
  // Enough for the 8-byte signature, the chunk length and type, width at 16, height at 20, bit
  // depth at 24 and colour type at 25.
  unsigned char head[26];
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  const bool read = std::fread(head, 1, sizeof head, file) == sizeof head;
  std::fclose(file);
  static const unsigned char kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (!read || std::equal(kSignature, kSignature + 8, head) == false ||
      std::string(reinterpret_cast<char*>(head + 12), 4) != "IHDR") {
    return false;
  }
  // PNG stores integers high byte first: bytes 0, 0, 1, 0 give 256.
  auto be32 = [&](int at) {
    return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
  };
  width = be32(16);
  height = be32(20);
  color_type = head[25];
  return true;
}

int BenchmarkIconSide(const std::string& path) {
  int width = 0, height = 0, color_type = 0;
  if (!PeekHeader(path, width, height, color_type)) return 0;
  // Colour type 6 is RGB with alpha; a palette icon with transparency gives 0 here although
  // ReadRgba would expand it.
  const bool taken = color_type == 6 && width == height &&
                     (width == 16 || width == 22 || width == 24 || width == 32);
  return taken ? width : 0;
}

}  // namespace bench
