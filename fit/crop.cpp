#include "fit/crop.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace palvex::fit {

std::optional<Crop> CropMargin(const RgbImage& image, Extent size) {
  const int w = image.width, h = image.height;
  if (size.width < 1 || size.height < 1 || size.width > w || size.height > h ||
      (size.width == w && size.height == h)) {
    return std::nullopt;
  }
  // A margin surrounds the drawing: all four corners have its colour.
  const std::uint8_t* margin = image.rgb.data();
  for (std::size_t corner : {std::size_t(w - 1), std::size_t(h - 1) * w, std::size_t(h) * w - 1}) {
    if (std::memcmp(image.rgb.data() + corner * 3, margin, 3) != 0) return std::nullopt;
  }
  int left = w, right = -1, top = h, bottom = -1;  // the drawing's bounds
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (std::memcmp(image.rgb.data() + (std::size_t(y) * w + x) * 3, margin, 3) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) {  // one colour: any part of it will do
    left = right = top = bottom = 0;
  }
  if (right - left + 1 > size.width || bottom - top + 1 > size.height) return std::nullopt;
  const int x0 = std::clamp(left - (size.width - (right - left + 1)) / 2, 0, w - size.width);
  const int y0 = std::clamp(top - (size.height - (bottom - top + 1)) / 2, 0, h - size.height);
  Crop out{{size.width, size.height, {}}, x0, y0};
  out.image.rgb.reserve(std::size_t(size.width) * size.height * 3);
  for (int y = y0; y < y0 + size.height; ++y) {
    const std::uint8_t* row = image.rgb.data() + (std::size_t(y) * w + x0) * 3;
    out.image.rgb.insert(out.image.rgb.end(), row, row + std::size_t(size.width) * 3);
  }
  return out;
}

}  // namespace palvex::fit
