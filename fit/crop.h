#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "image/extent.h"
#include "image/rgb_image.h"

namespace palvex::fit {

// The bounds of a picture's drawing, inclusive; `right` is -1 when it has none.
struct DrawingBox {
  int left, top, right, bottom;
  bool Empty() const { return right < 0; }
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

// The box of the pixels (numbered row by row) that `is_empty` does not hold.
template <typename IsEmpty>
DrawingBox DrawingBounds(int width, int height, IsEmpty is_empty) {
  DrawingBox box{width, height, -1, -1};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (is_empty(std::size_t(y) * width + x)) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

// The drawing inside an opaque picture's plain margin, the colour of all four corners: the
// box of the pixels of another colour (empty when that colour fills the picture). nullopt
// when the corners differ: the picture has no plain margin. `stride` bytes a pixel, RGB first.
std::optional<DrawingBox> InsidePlainMargin(const std::uint8_t* pixels, std::size_t stride,
                                            int width, int height);

// Where a cut of `kept` pixels starts along a side of `length` so that it holds `drawn` pixels
// from `drawn_start`, centred on them as far as the side allows.
inline int CentredStart(int drawn_start, int drawn, int kept, int length) {
  return std::clamp(drawn_start - (kept - drawn) / 2, 0, length - kept);
}

// The part of `image` of `size` whose top left is (x, y); the image holds it.
RgbImage CopyBox(const RgbImage& image, int x, int y, Extent size);

// The image cut to `size` without scaling, when everything cut away is the plain margin (the
// colour of all four corners) and the drawing fits in `size`; the drawing is centred as far
// as the image allows. An icon drawn small on a larger canvas (a 16-pixel glyph on a 24-pixel
// one) then keeps its pixels exactly instead of being blurred by resampling. nullopt when the
// drawing does not fit or the size is not smaller than the image.
struct Crop {
  RgbImage image;
  std::int32_t x = 0;  // where it was cut from
  std::int32_t y = 0;
};
std::optional<Crop> CropMargin(const RgbImage& image, Extent size);

}  // namespace palvex::fit
