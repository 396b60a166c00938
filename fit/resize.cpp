/*
 * Changes an image's size with separable filtering, each 8-bit sRGB channel handled on its own.
 * Resample picks the path: an unchanged size returns a copy, two exactly dividing axes go to
 * integer block averaging, and anything else gets one list of weights per output column and row.
 * Those lists drive a horizontal pass into unrounded doubles and then a vertical pass, so rounding
 * happens once, at the end. Resize limits the requested size to the image's own before handing
 * over.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "fit/resample.h"

namespace palvex::fit {
namespace {

// The source pixels and weights that make one output pixel along an axis.
struct Taps {
  int first = 0;
  std::vector<double> weights;
};

double CatmullRom(double x) {
  x = std::fabs(x);
  if (x < 1) return (1.5 * x - 2.5) * x * x + 1;
  if (x < 2) return ((-0.5 * x + 2.5) * x - 4) * x + 2;
  return 0;
}

std::vector<Taps> AxisTaps(int in, int out) {
  std::vector<Taps> taps(out);
  // Equal sizes also come here: k is 1 and each pixel keeps its value, so one axis can change
  // alone.
  if (in % out == 0) {  // whole source pixels: their plain average
    const int k = in / out;
    for (int i = 0; i < out; ++i) taps[i] = {i * k, std::vector<double>(k, 1.0 / k)};
    return taps;
  }
  const double scale = double(in) / out;
  const double stretch = std::max(1.0, scale);  // widen the kernel only when shrinking
  const double support = 2 * stretch;
  for (int i = 0; i < out; ++i) {
    // Pixel centres lie at half positions, hence both 0.5 shifts. From 5 pixels to 2, scale is 2.5
    // and the first centre is 0.75; support 5 gives lo = -4 and hi = 5, so taps -4 to -1 fold onto
    // pixel 0 and tap 5 onto pixel 4.
    const double center = (i + 0.5) * scale - 0.5;
    const int lo = static_cast<int>(std::floor(center - support)) + 1;
    const int hi = static_cast<int>(std::ceil(center + support)) - 1;
    // Pixels beyond the edge repeat the edge pixel: fold their weight onto it.
    Taps& t = taps[i];
    t.first = std::max(0, lo);
    const int last = std::min(in - 1, hi);
    t.weights.assign(last - t.first + 1, 0.0);
    double sum = 0;
    for (int j = lo; j <= hi; ++j) {
      const double wt = CatmullRom((j - center) / stretch);
      t.weights[std::clamp(j, t.first, last) - t.first] += wt;
      sum += wt;
    }
    // Sampled kernel values need not add up to 1; dividing by their sum keeps a flat area's
    // brightness.
    for (double& wt : t.weights) wt /= sum;
  }
  return taps;
}

// Both axes divide exactly: sums of whole blocks in integers, rounded half up.
RgbImage AreaAverage(const RgbImage& image, Extent size) {
  const int kx = image.width / size.width, ky = image.height / size.height;
  const unsigned count = unsigned(kx) * unsigned(ky);
  RgbImage out{size.width, size.height,
               std::vector<std::uint8_t>(std::size_t(size.width) * size.height * 3)};
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      unsigned sum[3] = {0, 0, 0};
      for (int sy = y * ky; sy < (y + 1) * ky; ++sy) {
        const std::uint8_t* p = image.rgb.data() + (std::size_t(sy) * image.width + x * kx) * 3;
        for (int sx = 0; sx < kx * 3; sx += 3) {
          sum[0] += p[sx];
          sum[1] += p[sx + 1];
          sum[2] += p[sx + 2];
        }
      }
      std::uint8_t* q = out.rgb.data() + (std::size_t(y) * size.width + x) * 3;
      // Adding half the count rounds halves up: a 2x2 block summing to 10 gives (10 + 2) / 4 = 3.
      for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
    }
  }
  return out;
}

}  // namespace

// Both sides of `size` must be positive, since they are used as divisors.
RgbImage Resample(const RgbImage& image, Extent size) {
  if (size.width == image.width && size.height == image.height) return image;
  if (image.width % size.width == 0 && image.height % size.height == 0) {
    return AreaAverage(image, size);
  }
  const std::vector<Taps> across = AxisTaps(image.width, size.width);
  const std::vector<Taps> down = AxisTaps(image.height, size.height);
  // Rows first, kept unrounded, then columns.
  std::vector<double> rows(std::size_t(image.height) * size.width * 3);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const Taps& t = across[x];
      double sum[3] = {0, 0, 0};
      const std::uint8_t* p = image.rgb.data() + (std::size_t(y) * image.width + t.first) * 3;
      for (std::size_t j = 0; j < t.weights.size(); ++j) {
        for (int c = 0; c < 3; ++c) sum[c] += t.weights[j] * p[j * 3 + c];
      }
      double* q = rows.data() + (std::size_t(y) * size.width + x) * 3;
      for (int c = 0; c < 3; ++c) q[c] = sum[c];
    }
  }
  RgbImage out{size.width, size.height,
               std::vector<std::uint8_t>(std::size_t(size.width) * size.height * 3)};
  for (int y = 0; y < size.height; ++y) {
    const Taps& t = down[y];
    for (int x = 0; x < size.width; ++x) {
      double sum[3] = {0, 0, 0};
      for (std::size_t j = 0; j < t.weights.size(); ++j) {
        const double* p = rows.data() + ((t.first + j) * size.width + x) * 3;
        for (int c = 0; c < 3; ++c) sum[c] += t.weights[j] * p[c];
      }
      std::uint8_t* q = out.rgb.data() + (std::size_t(y) * size.width + x) * 3;
      for (int c = 0; c < 3; ++c) {
        // Negative weights can push a sum below 0 or above 255 near sharp edges, so it is clamped
        // before the narrowing cast.
        q[c] = static_cast<std::uint8_t>(std::clamp(std::round(sum[c]), 0.0, 255.0));
      }
    }
  }
  return out;
}

// A size beyond the image along an axis is taken as the image's own size on that axis.
RgbImage Resize(const RgbImage& image, Extent size) {
  // The inner max keeps the upper bound at 1 or more, as std::clamp needs even for an empty image.
  size.width = std::clamp(size.width, 1, std::max(1, image.width));
  size.height = std::clamp(size.height, 1, std::max(1, image.height));
  if (image.width <= 0 || image.height <= 0) return image;
  return Resample(image, size);
}

}  // namespace palvex::fit
