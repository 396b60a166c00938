#include "png/png_setup.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "image/image_limits.h"
#include "platform/error_capture.h"

namespace palvex {
namespace {

// libpng's own line, as its default handlers print it, or into the thread's error capture
// when one is active (a set fitted on threads). Only these lines take this way: the line is
// printed where libpng meets the problem, before palvex's own answer to it.
void LibraryLine(const char* kind, png_const_charp message) {
  const std::string line =
      std::string("libpng ") + kind + ": " + (message != nullptr ? message : "undefined");
  if (!platform::CaptureErrorLine(line)) std::fputs((line + '\n').c_str(), stderr);
}

void OnLibraryError(png_structp png, png_const_charp message) {
  LibraryLine("error", message);
  // Nothing with a destructor lives in this frame when the jump leaves it.
  png_longjmp(png, 1);
}

void OnLibraryWarning(png_structp, png_const_charp message) { LibraryLine("warning", message); }

}  // namespace

Expected<void> CreateReadStructs(png_structp& png, png_infop& info) {
  png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnLibraryError,
                               OnLibraryWarning);
  if (png == nullptr) return Problem("png_create_read_struct failed");
  info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return Problem("png_create_info_struct failed");
  }
  return {};
}

Expected<void> CreateWriteStructs(png_structp& png, png_infop& info) {
  png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnLibraryError,
                                OnLibraryWarning);
  if (png == nullptr) return Problem("png_create_write_struct failed");
  info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return Problem("png_create_info_struct failed");
  }
  return {};
}

Expected<void> WithinPixelLimit(png_uint_32 width, png_uint_32 height) {
  if (std::uint64_t{width} * height <= static_cast<std::uint64_t>(kMaxPixels)) return {};
  return Problem("Image size " + std::to_string(width) + "x" + std::to_string(height) +
                 " is larger than " + std::to_string(kMaxPixels) + " pixels");
}

}  // namespace palvex
