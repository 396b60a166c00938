#include "fit/trim.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace palvex::fit {
namespace {

// The drawing's bounds, inclusive.
struct Bounds {
  int left, top, right, bottom;
};

// The bounds of the pixels `is_empty` does not hold, nullopt when it holds every one.
template <typename IsEmpty>
std::optional<Bounds> DrawingBounds(int width, int height, IsEmpty is_empty) {
  Bounds b{width, height, -1, -1};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (is_empty(std::size_t(y) * width + x)) continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  }
  if (b.right < 0) return std::nullopt;
  return b;
}

// a / b rounded to the nearest whole number, for positive a and b.
std::int64_t RoundedQuotient(std::int64_t a, std::int64_t b) { return (2 * a + b) / (2 * b); }

std::optional<MarginCut> CutAround(Extent picture, std::optional<Bounds> drawing, Extent least) {
  if (!drawing) return std::nullopt;  // nothing but margin: left as it is
  const int w = picture.width, h = picture.height;
  const int drawn_w = drawing->right - drawing->left + 1;
  const int drawn_h = drawing->bottom - drawing->top + 1;
  const std::int64_t need_w = std::max(drawn_w, least.width);
  const std::int64_t need_h = std::max(drawn_h, least.height);
  // The side that needs more of the picture's proportion decides; the other follows it.
  std::int64_t box_w = need_w, box_h = need_h;
  if (need_w * h >= need_h * w) {
    box_h = std::max(need_h, RoundedQuotient(need_w * h, w));
  } else {
    box_w = std::max(need_w, RoundedQuotient(need_h * w, h));
  }
  const int cut_w = static_cast<int>(std::min<std::int64_t>(box_w, w));
  const int cut_h = static_cast<int>(std::min<std::int64_t>(box_h, h));
  if (cut_w == w && cut_h == h) return std::nullopt;
  MarginCut cut;
  cut.size = {cut_w, cut_h};
  cut.x = std::clamp(drawing->left - (cut_w - drawn_w) / 2, 0, w - cut_w);
  cut.y = std::clamp(drawing->top - (cut_h - drawn_h) / 2, 0, h - cut_h);
  return cut;
}

// The bounds of what differs from the colour of all four corners; the whole picture when the
// corners differ (no plain margin), nullopt when one colour fills it.
std::optional<Bounds> InsidePlainMargin(const std::uint8_t* pixels, std::size_t stride, int w,
                                        int h) {
  const std::uint8_t* margin = pixels;
  for (std::size_t corner : {std::size_t(w - 1), std::size_t(h - 1) * w, std::size_t(h) * w - 1}) {
    if (std::memcmp(pixels + corner * stride, margin, 3) != 0) return Bounds{0, 0, w - 1, h - 1};
  }
  return DrawingBounds(w, h, [&](std::size_t i) {
    return std::memcmp(pixels + i * stride, margin, 3) == 0;
  });
}

}  // namespace

std::optional<MarginCut> FindMarginCut(const RgbaImage& image, Extent least) {
  const int w = image.width, h = image.height;
  if (w < 1 || h < 1) return std::nullopt;
  const std::size_t pixels = std::size_t(w) * h;
  bool opaque = true;
  for (std::size_t i = 0; i < pixels && opaque; ++i) opaque = image.rgba[i * 4 + 3] == 255;
  if (opaque) return CutAround({w, h}, InsidePlainMargin(image.rgba.data(), 4, w, h), least);
  return CutAround({w, h}, DrawingBounds(w, h, [&](std::size_t i) {
                     return image.rgba[i * 4 + 3] == 0;
                   }),
                   least);
}

std::optional<MarginCut> FindMarginCut(const RgbImage& image, Extent least) {
  const int w = image.width, h = image.height;
  if (w < 1 || h < 1) return std::nullopt;
  return CutAround({w, h}, InsidePlainMargin(image.rgb.data(), 3, w, h), least);
}

RgbImage CutOut(const RgbImage& image, const MarginCut& cut) {
  RgbImage out{cut.size.width, cut.size.height, {}};
  out.rgb.reserve(std::size_t(cut.size.width) * cut.size.height * 3);
  for (int y = cut.y; y < cut.y + cut.size.height; ++y) {
    const std::uint8_t* row = image.rgb.data() + (std::size_t(y) * image.width + cut.x) * 3;
    out.rgb.insert(out.rgb.end(), row, row + std::size_t(cut.size.width) * 3);
  }
  return out;
}

}  // namespace palvex::fit
