// Loads an RGB or palette PNG into the converter's image.
#include <cstdio>
#include <vector>

#include "image/image_converter.h"
#include "image/open_file.h"
#include "platform/console.h"
#include "png/png_decoder.h"

namespace palvex {

using platform::Print;
using platform::Stream;

namespace {

bool DecodeIndexed(std::FILE* file, const wchar_t* path, IndexedImage& image) {
  PngDecoder decoder;
  if (!decoder.ReadHeader(file, path) || !decoder.ReadPixels(&image, nullptr)) return false;
  const int color_type = decoder.header().color_type;
  if (color_type != PNG_COLOR_TYPE_RGB && color_type != PNG_COLOR_TYPE_PALETTE) {
    Print(Stream::kErr, L"Error... This PNG format is not supported\n");
    return false;
  }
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
  const bool read = DecodeIndexed(file, path, image);
  std::fclose(file);
  // The pixels were reserved for the size the header claimed; a file that ends early must
  // not keep up to a gigabyte of it for the rest of the run.
  if (!read) std::vector<std::int32_t>().swap(image.pixels);
  return read;
}

}  // namespace palvex
