#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fit/quality.h"

namespace palvex::fit {
namespace {

RgbImage Gray(int w, int h, std::vector<std::uint8_t> values) {
  RgbImage image{w, h, {}};
  for (std::uint8_t v : values) image.rgb.insert(image.rgb.end(), {v, v, v});
  return image;
}

constexpr double kC1 = 6.5025;  // (0.01 * 255)^2

TEST(Quality, IdenticalImagesScoreZeroErrorAndFullStructure) {
  for (int side : {1, 3, 7, 12}) {
    std::vector<std::uint8_t> values;
    for (int i = 0; i < side * side; ++i) values.push_back(static_cast<std::uint8_t>(i * 37));
    const RgbImage image = Gray(side, side, values);
    EXPECT_EQ(MeanOklabError(image, image), 0);
    EXPECT_NEAR(LumaSsim(image, image), 1, 1e-12) << side;
  }
}

TEST(Quality, KnownSmallCases) {
  // Black against white is a distance of 1 in OKLab, on half the pixels.
  const RgbImage black_white = Gray(2, 1, {0, 255});
  const RgbImage white_white = Gray(2, 1, {255, 255});
  EXPECT_NEAR(MeanOklabError(Gray(1, 1, {0}), Gray(1, 1, {255})), 100, 0.01);
  EXPECT_NEAR(MeanOklabError(black_white, white_white), 50, 0.01);
  // Flat images: only the luminance term is left, (2 x y + C1) / (x^2 + y^2 + C1), wherever
  // the window is clipped.
  for (int side : {1, 5, 9}) {
    const RgbImage dark = Gray(side, side, std::vector<std::uint8_t>(side * side, 100));
    const RgbImage light = Gray(side, side, std::vector<std::uint8_t>(side * side, 110));
    EXPECT_NEAR(LumaSsim(dark, light), (2 * 100 * 110 + kC1) / (100 * 100 + 110 * 110 + kC1), 1e-9);
  }
  // Luma is Rec. 601: pure green weighs 0.587.
  const RgbImage green{1, 1, {0, 255, 0}};
  const RgbImage black = Gray(1, 1, {0});
  const double y = 0.587 * 255;
  EXPECT_NEAR(LumaSsim(green, black), kC1 / (y * y + kC1), 1e-9);
}

TEST(Quality, StructureFallsWithLostDetailAndIsSymmetric) {
  std::vector<std::uint8_t> checker, blurred;
  for (int i = 0; i < 64; ++i) {
    checker.push_back((i + i / 8) % 2 ? 255 : 0);
    blurred.push_back(128);
  }
  const RgbImage a = Gray(8, 8, checker), b = Gray(8, 8, blurred);
  EXPECT_LT(LumaSsim(a, b), 0.1);
  EXPECT_DOUBLE_EQ(LumaSsim(a, b), LumaSsim(b, a));
  EXPECT_GT(MeanOklabError(a, b), 0);
}

TEST(Quality, TailAndWorstPixelsCountTheWorstFewOnly) {
  // n pixels, `wrong` of them black against white (distance 1, so 100) and the rest exact. The
  // tail is the 0.98 quantile, linear between the order statistics around 0.98 x (n - 1); the
  // worst pixels' figure is the mean over the worst ceil(0.02 x n).
  struct Case {
    int pixels, wrong;
    double tail, worst;
  };
  const Case cases[] = {
      {100, 0, 0, 0},      // nothing wrong
      {100, 1, 0, 50},     // rank 97.02: order statistics 97 and 98 exact; worst 2: one wrong
      {100, 2, 2, 100},    // 97 exact, 98 wrong: 0.02 of the way; worst 2: both wrong
      {100, 3, 100, 100},  // 97 and 98 wrong
      {50, 1, 2, 100},     // rank 48.02: 48 exact, 49 wrong; worst 1
      {1, 1, 100, 100},    // one pixel
      {200, 1, 0, 25},     // rank 195.02: both exact; the worst 4 hold the one wrong
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> reference(c.pixels, 255), result(c.pixels, 255);
    for (int i = 0; i < c.wrong; ++i) result[(i * 7) % c.pixels] = 0;  // spread, not sorted
    const RgbImage a = Gray(c.pixels, 1, reference), b = Gray(c.pixels, 1, result);
    EXPECT_NEAR(TailOklabError(a, b), c.tail, 0.01) << c.pixels << " " << c.wrong;
    EXPECT_NEAR(WorstPixelsOklabError(a, b), c.worst, 0.01) << c.pixels << " " << c.wrong;
    EXPECT_NEAR(TailOklabError(a, b), TailOklabError(b, a), 1e-12);
  }
}

}  // namespace
}  // namespace palvex::fit
