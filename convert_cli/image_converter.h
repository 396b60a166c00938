#pragma once

#include <cstdint>
#include <memory>

#include "image/indexed_image.h"
#include "im0/text_format.h"

namespace palvex {

// Owns the one image of a run and carries every operation on it, each in a file of this folder
// named after it. Each operation prints its own "Error... " line where it has one and
// returns false on failure.
class ImageConverter {
 public:
  ImageConverter();

  bool ReadPng(const wchar_t* path);
  bool ReadText(const wchar_t* path, TextFormat format);
  bool ReduceColors();
  bool ShowDataSize() const;
  bool ShowImageInfo() const;
  bool WritePng(const wchar_t* path) const;
  bool WriteText(const wchar_t* path, TextFormat format);
  std::int64_t DataSize() const;

  IndexedImage& image() { return *image_; }
  const IndexedImage& image() const { return *image_; }

 private:
  std::unique_ptr<IndexedImage> image_;
};

}  // namespace palvex
