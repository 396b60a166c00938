#include "png/png_setup.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "image/image_limits.h"
#include "platform/console.h"
#include "platform/error_capture.h"

namespace palvex {

using platform::Print;
using platform::Stream;

namespace {

// libpng's own line, as its default handlers print it, or into the thread's error capture
// when one is active (a batch fitting files side by side).
void LibraryLine(const char* kind, png_const_charp message) {
  const std::string line =
      std::string("libpng ") + kind + ": " + (message != nullptr ? message : "undefined") + '\n';
  if (!platform::CaptureError(line)) std::fputs(line.c_str(), stderr);
}

void OnLibraryError(png_structp png, png_const_charp message) {
  LibraryLine("error", message);
  // Nothing with a destructor lives in this frame when the jump leaves it.
  png_longjmp(png, 1);
}

void OnLibraryWarning(png_structp, png_const_charp message) { LibraryLine("warning", message); }

}  // namespace

bool CreateReadStructs(png_structp& png, png_infop& info) {
  png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnLibraryError,
                               OnLibraryWarning);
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
  png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnLibraryError,
                                OnLibraryWarning);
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
