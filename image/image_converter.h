#pragma once

#include <cstdint>
#include <memory>

#include "image/indexed_image.h"
#include "image/text_format.h"

namespace palvex {

// Owns the one image of a run and carries every operation on it. Each operation prints its
// own "Error... " line where it has one and returns false on failure.
class ImageConverter {
 public:
  ImageConverter();

  bool ReadPng(const wchar_t* path);                        // png/read_png.cpp
  bool ReadText(const wchar_t* path, TextFormat format);    // im0/read_text.cpp
  bool ReduceColors();                                      // image/reduce_colors.cpp
  bool ShowDataSize() const;                                // image/show_data_size.cpp
  bool ShowImageInfo() const;                               // image/show_image_info.cpp
  bool WritePng(const wchar_t* path) const;                 // png/write_png.cpp
  bool WriteText(const wchar_t* path, TextFormat format);   // im0/write_text.cpp
  std::int64_t DataSize() const;                            // image/data_size.cpp

  IndexedImage& image() { return *image_; }
  const IndexedImage& image() const { return *image_; }

 private:
  std::unique_ptr<IndexedImage> image_;
};

}  // namespace palvex
