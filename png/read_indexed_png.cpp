// Loads an RGB or palette PNG into an indexed image.
#include "png/read_indexed_png.h"

#include <vector>

#include "platform/console.h"
#include "png/png_decoder.h"

namespace palvex {
namespace {

bool DecodeIndexed(std::FILE* file, const wchar_t* path, IndexedImage& image) {
  PngDecoder decoder;
  if (!decoder.ReadHeader(file, path) || !decoder.ReadPixels(&image, nullptr)) return false;
  const int color_type = decoder.header().color_type;
  if (color_type != PNG_COLOR_TYPE_RGB && color_type != PNG_COLOR_TYPE_PALETTE) {
    platform::Print(platform::Stream::kErr, L"Error... This PNG format is not supported\n");
    return false;
  }
  return true;
}

}  // namespace

bool ReadIndexedPng(std::FILE* file, const wchar_t* path, IndexedImage& image) {
  const bool read = DecodeIndexed(file, path, image);
  // The pixels were reserved for the size the header claimed; a file that ends early must
  // not keep up to a gigabyte of it for the rest of the run.
  if (!read) std::vector<std::int32_t>().swap(image.pixels);
  return read;
}

}  // namespace palvex
