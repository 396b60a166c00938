#include "png/png_setup.h"

#include <cstdint>

#include "image/image_limits.h"
#include "platform/console.h"

namespace palvex {

using platform::Print;
using platform::Stream;

bool CreateReadStructs(png_structp& png, png_infop& info) {
  png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) {
    Print(Stream::kErr, L"Error... png_create_read_struct failed\n");
    return false;
  }
  info = png_create_info_struct(png);
  if (info == nullptr) {
    Print(Stream::kErr, L"Error... png_create_info_struct failed\n");
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  return true;
}

bool CreateWriteStructs(png_structp& png, png_infop& info) {
  png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) {
    Print(Stream::kErr, L"Error... png_create_write_struct failed\n");
    return false;
  }
  info = png_create_info_struct(png);
  if (info == nullptr) {
    Print(Stream::kErr, L"Error... png_create_info_struct failed\n");
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  return true;
}

bool WithinPixelLimit(png_uint_32 width, png_uint_32 height) {
  if (std::uint64_t{width} * height <= static_cast<std::uint64_t>(kMaxPixels)) return true;
  Print(Stream::kErr, L"Error... Image size %ux%u is larger than %lld pixels\n", width, height,
        static_cast<long long>(kMaxPixels));
  return false;
}

}  // namespace palvex
