/*
 * Scores a result picture against its reference: three figures sum up the OKLab distance of each
 * pixel pair, and a fourth compares the local structure of the luma. Both pictures are walked with
 * the reference's width and height, so the result must hold at least as many pixels. The tail and
 * worst-pixel figures start from one shared list of distances, which each call builds anew and may
 * reorder. The distance figures grow from 0 as the pictures differ, while SSIM falls from 1.
 */
#include "fit/quality.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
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
    // Equal bytes have distance 0, so both OKLab conversions are skipped; the pixel still counts
    // in the divisor.
    if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) continue;
    sum += Distance(ToOklab({p[0], p[1], p[2]}), ToOklab({q[0], q[1], q[2]}));
  }
  return 100 * sum / static_cast<double>(pixels);
}

namespace {

std::vector<double> PixelDistances(const RgbImage& reference, const RgbImage& result) {
  const std::size_t pixels = std::size_t(reference.width) * std::size_t(reference.height);
  std::vector<double> distances(pixels, 0.0);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = reference.rgb.data() + i * 3;
    const std::uint8_t* q = result.rgb.data() + i * 3;
    if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) continue;
    distances[i] = Distance(ToOklab({p[0], p[1], p[2]}), ToOklab({q[0], q[1], q[2]}));
  }
  return distances;
}

}  // namespace

double TailOklabError(const RgbImage& reference, const RgbImage& result, double fraction) {
  std::vector<double> distances = PixelDistances(reference, result);
  const std::size_t pixels = distances.size();
  if (pixels == 0) return 0;
  // Order statistics `low` and `low + 1` around the rank fraction * (pixels - 1).
  const double rank = std::clamp(fraction, 0.0, 1.0) * static_cast<double>(pixels - 1);
  // With 256 pixels and fraction 0.98 the rank is 249.9, so the result is 0.1 of statistic 249
  // plus 0.9 of statistic 250.
  const std::size_t low = static_cast<std::size_t>(rank);
  std::nth_element(distances.begin(), distances.begin() + low, distances.end());
  const double below = distances[low];
  // After nth_element nothing behind `low` is smaller than it, so the least of that rest is the
  // next order statistic. At fraction 1 there is no rest, and `below` stands in.
  const double above =
      low + 1 < pixels ? *std::min_element(distances.begin() + low + 1, distances.end()) : below;
  return 100 * (below + (above - below) * (rank - static_cast<double>(low)));
}

double WorstPixelsOklabError(const RgbImage& reference, const RgbImage& result,
                             double fraction) {
  std::vector<double> distances = PixelDistances(reference, result);
  if (distances.empty()) return 0;
  const double share = (1 - std::clamp(fraction, 0.0, 1.0)) * static_cast<double>(distances.size());
  // Of 256 pixels at 0.98 the share is 5.12, so 6 count. The 1e-9 absorbs rounding: 1 - 0.98 comes
  // out slightly above 0.02, and 100 pixels would otherwise give 3 instead of 2. At least one
  // pixel counts, which keeps `worst - 1` and the division valid at fraction 1.
  const std::size_t worst =
      std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil(share - 1e-9)), 1, distances.size());
  // Descending order brings the `worst` largest distances to the front, unsorted, which is enough
  // for a sum.
  std::nth_element(distances.begin(), distances.begin() + (worst - 1), distances.end(),
                   std::greater<>());
  double sum = 0;
  for (std::size_t i = 0; i < worst; ++i) sum += distances[i];
  return 100 * sum / static_cast<double>(worst);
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
  // The taps are not scaled to sum to 1; dividing by `sw` below does that.
  for (int d = -kRadius; d <= kRadius; ++d) taps[d + kRadius] = std::exp(-d * d / (2 * 1.5 * 1.5));

  const std::size_t pixels = std::size_t(w) * std::size_t(h);
  std::vector<double> x(pixels), y(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = reference.rgb.data() + i * 3;
    const std::uint8_t* q = result.rgb.data() + i * 3;
    x[i] = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    y[i] = 0.299 * q[0] + 0.587 * q[1] + 0.114 * q[2];
  }
  // The window is separable, clipped or not: each weighted sum is a pass along rows, then one
  // along columns.
  const auto blur = [&](const std::vector<double>& v) {
    std::vector<double> across(pixels), out(pixels);
    for (int row = 0; row < h; ++row) {
      for (int col = 0; col < w; ++col) {
        double sum = 0;
        for (int c = std::max(0, col - kRadius); c <= std::min(w - 1, col + kRadius); ++c) {
          sum += taps[c - col + kRadius] * v[std::size_t(row) * w + c];
        }
        across[std::size_t(row) * w + col] = sum;
      }
    }
    for (int row = 0; row < h; ++row) {
      for (int col = 0; col < w; ++col) {
        double sum = 0;
        for (int r = std::max(0, row - kRadius); r <= std::min(h - 1, row + kRadius); ++r) {
          sum += taps[r - row + kRadius] * across[std::size_t(r) * w + col];
        }
        out[std::size_t(row) * w + col] = sum;
      }
    }
    return out;
  };
  std::vector<double> xx(pixels), yy(pixels), xy(pixels), one(pixels, 1.0);
  for (std::size_t i = 0; i < pixels; ++i) {
    xx[i] = x[i] * x[i];
    yy[i] = y[i] * y[i];
    xy[i] = x[i] * y[i];
  }
  // Blurring the ones gives the window weight that lies inside the image at each pixel, the
  // divisor that turns the other sums into means.
  const std::vector<double> sw = blur(one), sx = blur(x), sy = blur(y), sxx = blur(xx),
                            syy = blur(yy), sxy = blur(xy);
  double total = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    const double mx = sx[i] / sw[i], my = sy[i] / sw[i];
    // Variance as the mean of squares less the square of the mean; the covariance below is formed
    // likewise.
    const double vx = sxx[i] / sw[i] - mx * mx, vy = syy[i] / sw[i] - my * my;
    const double cxy = sxy[i] / sw[i] - mx * my;
    // The constants keep the divisor above zero in flat or black windows. A flat 100 against a
    // flat 110 has no variance, so only the means count: 22006.5 / 22106.5, about 0.9955.
    total +=
        ((2 * mx * my + kC1) * (2 * cxy + kC2)) / ((mx * mx + my * my + kC1) * (vx + vy + kC2));
  }
  return total / static_cast<double>(pixels);
}

}  // namespace palvex::fit
