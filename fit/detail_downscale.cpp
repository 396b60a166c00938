#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "fit/resample.h"

namespace palvex::fit {
namespace {

// The source pixels an output pixel covers along an axis, each with the share of it covered.
struct Cover {
  int source;
  double share;
};

std::vector<std::vector<Cover>> AxisCover(int in, int out) {
  std::vector<std::vector<Cover>> covers(out);
  const double scale = double(in) / out;
  for (int i = 0; i < out; ++i) {
    const double from = i * scale, to = (i + 1) * scale;
    for (int s = static_cast<int>(std::floor(from)); s < in && s < to; ++s) {
      const double share = std::min<double>(to, s + 1) - std::max<double>(from, s);
      if (share > 1e-9) covers[i].push_back({s, share});
    }
  }
  return covers;
}

// How far each pixel moves from the area average towards the darkest sample it covers. Measured
// against small icons drawn by hand (bench/fit/hand_drawn.sh): 0.3 raised SSIM at 16x16 and
// 22x22 and lowered the mean error; 0.45 and more raised SSIM little further and cost mean error.
constexpr double kDarkPull = 0.3;

}  // namespace

RgbImage DetailDownscale(const RgbImage& image, Extent size) {
  if (size.width >= image.width || size.height >= image.height) return Resample(image, size);
  const auto across = AxisCover(image.width, size.width);
  const auto down = AxisCover(image.height, size.height);
  RgbImage out{size.width, size.height,
               std::vector<std::uint8_t>(std::size_t(size.width) * size.height * 3)};
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      double sum[3] = {0, 0, 0}, total = 0;
      const std::uint8_t* darkest = nullptr;
      int darkest_luma = 0;
      for (const Cover& row : down[y]) {
        for (const Cover& col : across[x]) {
          const std::uint8_t* p = image.rgb.data() + (std::size_t(row.source) * image.width + col.source) * 3;
          const double w = row.share * col.share;
          for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
          total += w;
          const int luma = 299 * p[0] + 587 * p[1] + 114 * p[2];  // Rec. 601, x1000
          if (darkest == nullptr || luma < darkest_luma) darkest = p, darkest_luma = luma;
        }
      }
      std::uint8_t* q = out.rgb.data() + (std::size_t(y) * size.width + x) * 3;
      for (int c = 0; c < 3; ++c) {
        const double average = sum[c] / total;
        const double v = average + kDarkPull * (darkest[c] - average);
        q[c] = static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
      }
    }
  }
  return out;
}

}  // namespace palvex::fit
