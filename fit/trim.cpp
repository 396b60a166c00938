#include "fit/trim.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "fit/crop.h"

namespace palvex::fit {
namespace {

// Pixels of an input with transparency under 1% opaque count as margin: on any background they
// move no channel by more than 2 of 255 levels, yet a soft shadow's fringe of them would keep
// the box nearly as wide as the canvas. Measured on theme icons against their hand-drawn small
// sizes (bench/fit/hand_drawn.sh with BENCH_TRIM=1): the drawing then fills the small canvas as
// the designers' does.
constexpr std::uint8_t kInvisibleAlpha = 2;

// a / b rounded to the nearest whole number, for positive a and b.
std::int64_t RoundedQuotient(std::int64_t a, std::int64_t b) { return (2 * a + b) / (2 * b); }

std::optional<MarginCut> CutAround(Extent picture, const DrawingBox& drawing, Extent least) {
  if (drawing.Empty()) return std::nullopt;  // nothing but margin: left as it is
  const int w = picture.width, h = picture.height;
  const int drawn_w = drawing.Width();
  const int drawn_h = drawing.Height();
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
  cut.x = CentredStart(drawing.left, drawn_w, cut_w, w);
  cut.y = CentredStart(drawing.top, drawn_h, cut_h, h);
  return cut;
}

// The drawing of an opaque picture: inside its plain margin, or the whole picture when it has
// none.
DrawingBox OpaqueDrawing(const std::uint8_t* pixels, std::size_t stride, int w, int h) {
  return InsidePlainMargin(pixels, stride, w, h).value_or(DrawingBox{0, 0, w - 1, h - 1});
}

}  // namespace

std::optional<MarginCut> FindMarginCut(const RgbaImage& image, Extent least) {
  const int w = image.width, h = image.height;
  if (w < 1 || h < 1) return std::nullopt;
  const std::size_t pixels = std::size_t(w) * h;
  bool opaque = true;
  for (std::size_t i = 0; i < pixels && opaque; ++i) opaque = image.rgba[i * 4 + 3] == 255;
  if (opaque) return CutAround({w, h}, OpaqueDrawing(image.rgba.data(), 4, w, h), least);
  return CutAround({w, h}, DrawingBounds(w, h, [&](std::size_t i) {
                     return image.rgba[i * 4 + 3] <= kInvisibleAlpha;
                   }),
                   least);
}

std::optional<MarginCut> FindMarginCut(const RgbImage& image, Extent least) {
  const int w = image.width, h = image.height;
  if (w < 1 || h < 1) return std::nullopt;
  return CutAround({w, h}, OpaqueDrawing(image.rgb.data(), 3, w, h), least);
}

RgbImage CutOut(const RgbImage& image, const MarginCut& cut) {
  return CopyBox(image, cut.x, cut.y, cut.size);
}

MarginCut TransformedCut(const MarginCut& cut, Extent picture, const Transform& transform) {
  const Extent turned = TransformedExtent(picture, transform);
  // The box's first and last column and row, each carried as Transformed moves pixels: the
  // turn first, then the flip.
  int x0 = cut.x, x1 = cut.x + cut.size.width - 1;
  int y0 = cut.y, y1 = cut.y + cut.size.height - 1;
  const auto mirrored = [](int& first, int& last, int length) {
    const int old_first = first;
    first = length - 1 - last;
    last = length - 1 - old_first;
  };
  switch (transform.rotation) {
    case Rotation::k0: break;
    case Rotation::k90:  // a row becomes a column counted from the right
      std::swap(x0, y0), std::swap(x1, y1);
      mirrored(x0, x1, turned.width);
      break;
    case Rotation::k180:
      mirrored(x0, x1, turned.width);
      mirrored(y0, y1, turned.height);
      break;
    case Rotation::k270:  // a column becomes a row counted from the bottom
      std::swap(x0, y0), std::swap(x1, y1);
      mirrored(y0, y1, turned.height);
      break;
  }
  if (transform.flip == Flip::kHorizontal) mirrored(x0, x1, turned.width);
  if (transform.flip == Flip::kVertical) mirrored(y0, y1, turned.height);
  return {x0, y0, {x1 - x0 + 1, y1 - y0 + 1}};
}

}  // namespace palvex::fit
