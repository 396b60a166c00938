#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/color_numbering.h"
#include "image/indexed_image.h"

namespace palvex {

// Builds the image the conversion commands see from an RGB or palette PNG's decoded rows,
// row by row as they come: palette indices as they stand, RGB colours numbered in the order
// of their first occurrence.
class IndexedImageBuilder {
 public:
  // `image` must hold the sides, colour type and, for a palette file, the PLTE's colours
  // (palette and color_num). RGB rows carry `pixel_bytes` bytes a pixel (3, or 4 with an
  // alpha byte after the colour), palette rows one index a byte. False when memory runs out.
  bool Start(IndexedImage& image, int pixel_bytes);

  // A row's indices may lie beyond the palette: the caller refuses the file then. False when
  // memory runs out.
  bool AddRow(const std::uint8_t* row);

  // Sets the palette size and the used flags once every row has come.
  void Finish();

 private:
  template <int kPixelBytes>
  bool NumberRgbRow(const std::uint8_t* row);

  IndexedImage* image_ = nullptr;
  int pixel_bytes_ = 3;
  std::unique_ptr<ColorNumbering> numbering_;
  std::vector<std::int32_t> row_indices_;
  std::uint8_t seen_[256] = {};            // palette files: which index values occur
  std::uint32_t last_color_ = 0xFFFFFFFF;  // no 24-bit colour: the first pixel looks it up
  std::int32_t last_index_ = 0;
};

}  // namespace palvex
