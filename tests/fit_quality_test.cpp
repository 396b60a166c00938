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

}  // namespace
}  // namespace palvex::fit
