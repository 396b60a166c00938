/*
 * Cuts a picture to a smaller size when only plain margin is lost. The four corners decide whether
 * there is a margin, the box of all other pixels is the drawing, and the cut is placed around that
 * box and copied row by row.
 */
#include "fit/crop.h"

#include <cstring>

namespace palvex::fit {

std::optional<DrawingBox> InsidePlainMargin(const std::uint8_t* pixels, std::size_t stride,
                                            int width, int height) {
  const std::uint8_t* margin = pixels;
  // The other three corners by pixel number: in a 4x3 picture 3, 8 and 11. Both sides must be at
  // least 1.
  for (std::size_t corner : {std::size_t(width - 1), std::size_t(height - 1) * width,
                             std::size_t(height) * width - 1}) {
    if (std::memcmp(pixels + corner * stride, margin, 3) != 0) return std::nullopt;
  }
  return DrawingBounds(width, height, [&](std::size_t i) {
    return std::memcmp(pixels + i * stride, margin, 3) == 0;
  });
}

RgbImage CopyBox(const RgbImage& image, int x, int y, Extent size) {
  RgbImage out{size.width, size.height, {}};
  out.rgb.reserve(std::size_t(size.width) * size.height * 3);
  for (int row = y; row < y + size.height; ++row) {
    const std::uint8_t* from = image.rgb.data() + (std::size_t(row) * image.width + x) * 3;
    out.rgb.insert(out.rgb.end(), from, from + std::size_t(size.width) * 3);
  }
  return out;
}

std::optional<Crop> CropMargin(const RgbImage& image, Extent size) {
  const int w = image.width, h = image.height;
  if (size.width < 1 || size.height < 1 || size.width > w || size.height > h ||
      (size.width == w && size.height == h)) {
    return std::nullopt;
  }
  std::optional<DrawingBox> drawing = InsidePlainMargin(image.rgb.data(), 3, w, h);
  if (!drawing) return std::nullopt;
  // An empty box has its left at the width and its right at -1, so its Width() would be negative;
  // one pixel at the origin stands in for it.
  if (drawing->Empty()) *drawing = {0, 0, 0, 0};  // one colour: any part of it will do
  if (drawing->Width() > size.width || drawing->Height() > size.height) return std::nullopt;
  const int x = CentredStart(drawing->left, drawing->Width(), size.width, w);
  const int y = CentredStart(drawing->top, drawing->Height(), size.height, h);
  return Crop{CopyBox(image, x, y, size), x, y};
}

}  // namespace palvex::fit
