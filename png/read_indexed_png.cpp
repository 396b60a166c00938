// Loads an RGB or palette PNG into an indexed image.
#include "png/read_indexed_png.h"

#include <utility>
#include <vector>

#include "png/png_decoder.h"

namespace palvex {
namespace {

Expected<void> DecodeIndexed(std::FILE* file, const wchar_t* path, IndexedImage& image) {
  PngDecoder decoder;
  if (Expected<void> header = decoder.ReadHeader(file, path); !header) return header;
  if (Expected<void> pixels = decoder.ReadPixels(&image, nullptr); !pixels) return pixels;
  const int color_type = decoder.header().color_type;
  if (color_type != PNG_COLOR_TYPE_RGB && color_type != PNG_COLOR_TYPE_PALETTE) {
    return Problem("This PNG format is not supported");
  }
  return {};
}

// The header, admitted, then the pixels of an RGB or palette file.
Expected<PngHeader> DecodeAdmitted(std::FILE* file, const wchar_t* path,
                                   const std::function<Expected<void>(const PngHeader&)>& admit,
                                   IndexedImage& image) {
  PngDecoder decoder;
  if (Expected<void> header = decoder.ReadHeader(file, path); !header) {
    return std::move(header).problem();
  }
  const PngHeader& header = decoder.header();
  if (Expected<void> admitted = admit(header); !admitted) return std::move(admitted).problem();
  if (header.color_type != PNG_COLOR_TYPE_RGB && header.color_type != PNG_COLOR_TYPE_PALETTE) {
    return Problem("This PNG format is not supported");
  }
  if (Expected<void> pixels = decoder.ReadPixels(&image, nullptr); !pixels) {
    return std::move(pixels).problem();
  }
  return header;
}

}  // namespace

Expected<PngHeader> ReadAdmittedIndexedPng(
    std::FILE* file, const wchar_t* path,
    const std::function<Expected<void>(const PngHeader&)>& admit, IndexedImage& image) {
  Expected<PngHeader> read = DecodeAdmitted(file, path, admit, image);
  // As ReadIndexedPng: no memory kept for the size a file that ends early claimed.
  if (!read) std::vector<std::int32_t>().swap(image.pixels);
  return read;
}

Expected<void> ReadIndexedPng(std::FILE* file, const wchar_t* path, IndexedImage& image) {
  Expected<void> read = DecodeIndexed(file, path, image);
  // The pixels were reserved for the size the header claimed; a file that ends early must
  // not keep up to a gigabyte of it for the rest of the run.
  if (!read) std::vector<std::int32_t>().swap(image.pixels);
  return read;
}

}  // namespace palvex
