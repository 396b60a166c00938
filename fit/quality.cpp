#include "fit/quality.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "fit/oklab.h"

namespace palvex::fit {

double MeanOklabError(const RgbImage& reference, const RgbImage& result) {
  const std::size_t pixels = std::size_t(reference.width) * std::size_t(reference.height);
  if (pixels == 0) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = reference.rgb.data() + i * 3;
    const std::uint8_t* q = result.rgb.data() + i * 3;
    if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) continue;
    sum += Distance(ToOklab({p[0], p[1], p[2]}), ToOklab({q[0], q[1], q[2]}));
  }
  return 100 * sum / static_cast<double>(pixels);
}

// Luma is Rec. 601 (0.299 R' + 0.587 G' + 0.114 B') of the sRGB bytes, 0 to 255, unrounded.
// Each pixel's window is the 7x7 Gaussian (sigma 1.5) clipped to the image and renormalised,
// so border pixels and images under 7 pixels count with the neighbours they have.
double LumaSsim(const RgbImage& reference, const RgbImage& result) {
  const int w = reference.width, h = reference.height;
  if (w <= 0 || h <= 0) return 1;
  constexpr int kRadius = 3;
  constexpr double kC1 = (0.01 * 255) * (0.01 * 255), kC2 = (0.03 * 255) * (0.03 * 255);
  double taps[2 * kRadius + 1];
  for (int d = -kRadius; d <= kRadius; ++d) taps[d + kRadius] = std::exp(-d * d / (2 * 1.5 * 1.5));

  const std::size_t pixels = std::size_t(w) * std::size_t(h);
  std::vector<double> x(pixels), y(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = reference.rgb.data() + i * 3;
    const std::uint8_t* q = result.rgb.data() + i * 3;
    x[i] = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    y[i] = 0.299 * q[0] + 0.587 * q[1] + 0.114 * q[2];
  }
  double total = 0;
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      double sw = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
      for (int r = std::max(0, row - kRadius); r <= std::min(h - 1, row + kRadius); ++r) {
        for (int c = std::max(0, col - kRadius); c <= std::min(w - 1, col + kRadius); ++c) {
          const double wt = taps[r - row + kRadius] * taps[c - col + kRadius];
          const std::size_t i = std::size_t(r) * w + c;
          sw += wt;
          sx += wt * x[i];
          sy += wt * y[i];
          sxx += wt * x[i] * x[i];
          syy += wt * y[i] * y[i];
          sxy += wt * x[i] * y[i];
        }
      }
      const double mx = sx / sw, my = sy / sw;
      const double vx = sxx / sw - mx * mx, vy = syy / sw - my * my, cxy = sxy / sw - mx * my;
      total += ((2 * mx * my + kC1) * (2 * cxy + kC2)) /
               ((mx * mx + my * my + kC1) * (vx + vy + kC2));
    }
  }
  return total / static_cast<double>(pixels);
}

}  // namespace palvex::fit
