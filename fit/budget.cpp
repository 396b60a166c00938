#include "fit/budget.h"

#include <algorithm>
#include <cstdlib>

namespace palvex::fit {

std::optional<Extent> LargestSize(Extent limit, int colors, std::int64_t budget) {
  if (limit.width < 1 || limit.height < 1 || im0::BitsPerIndex(colors) == 0) return std::nullopt;
  std::optional<Extent> best;
  std::int64_t best_pixels = 0, best_skew = 0;
  const std::int64_t W = limit.width, H = limit.height;
  // Skew is |w*H - h*W|: zero for the exact ratio, below max(W, H) within a pixel.
  const auto consider = [&](std::int64_t w, std::int64_t h) {
    if (w < 1 || h < 1 || w > W || h > H || w > im0::kMaxSide || h > im0::kMaxSide) return;
    const std::int64_t pixels = w * h, skew = std::llabs(w * H - h * W);
    if (DataBytes(pixels, colors) > budget) return;
    if (!best || pixels > best_pixels || (pixels == best_pixels && skew < best_skew)) {
      best = Extent{static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
      best_pixels = pixels;
      best_skew = skew;
    }
  };
  // Each side in turn, the other the exact ratio rounded down or up: a height whose exact
  // value is a whole number gives one size, otherwise the two heights within a pixel.
  for (std::int64_t w = 1; w <= std::min<std::int64_t>(W, im0::kMaxSide); ++w) {
    consider(w, w * H / W);
    consider(w, (w * H + W - 1) / W);
  }
  for (std::int64_t h = 1; h <= std::min<std::int64_t>(H, im0::kMaxSide); ++h) {
    consider(h * W / H, h);
    consider((h * W + H - 1) / H, h);
  }
  return best;
}

int MostColors(Extent size, std::int64_t budget) {
  const std::int64_t pixels = std::int64_t{size.width} * size.height;
  for (int colors = 256; colors >= 1; --colors) {
    if (DataBytes(pixels, colors) <= budget) return colors;
  }
  return 0;
}

}  // namespace palvex::fit
