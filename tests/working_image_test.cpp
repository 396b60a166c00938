// The working image that `fit` reduces a large file to while its rows are read
// (image/working_image.*): its size, and the area average, against a model worked out pixel by
// pixel (AreaAverage in test_support).
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/working_image.h"
#include "test_support.h"

namespace palvex::test {
namespace {

// The pixels of `image` handed over as the passes of an interlaced file bring them.
void AddByPasses(WorkingImageBuilder& builder, const RgbaImage& image) {
  for (int pass = 0; pass < 7; ++pass) {
    const std::uint32_t columns = PNG_PASS_COLS(std::uint32_t(image.width), pass);
    if (columns == 0) continue;
    const std::int32_t x0 = PNG_PASS_START_COL(pass), step = 1 << PNG_PASS_COL_SHIFT(pass);
    for (std::uint32_t row = 0; row < PNG_PASS_ROWS(std::uint32_t(image.height), pass); ++row) {
      const std::int32_t y = PNG_ROW_FROM_PASS_ROW(row, pass);
      std::vector<std::uint8_t> pixels;
      for (std::uint32_t k = 0; k < columns; ++k) {
        const std::size_t x = x0 + std::size_t(k) * step;
        const std::uint8_t* p = image.rgba.data() + (std::size_t(y) * image.width + x) * 4;
        pixels.insert(pixels.end(), p, p + 4);
      }
      builder.AddPixels(y, x0, step, static_cast<std::int32_t>(columns), pixels.data());
    }
  }
}

TEST(WorkingImage, SizeKeepsTheAspectAndNeverFallsBelowTheSizeAsked) {
  const struct {
    Extent source, at_least, expected;
  } cases[] = {
      {{1024, 1024}, {}, {1024, 1024}},
      {{1024, 3}, {}, {1024, 3}},
      {{255, 255}, {255, 255}, {255, 255}},
      {{1025, 3}, {}, {1024, 3}},
      {{16384, 16384}, {}, {1024, 1024}},
      {{5000, 4981}, {}, {1024, 1020}},  // 1020.1
      {{4981, 5000}, {}, {1020, 1024}},
      {{1100, 40}, {}, {1024, 37}},      // 37.2
      {{2000, 3}, {}, {1024, 2}},        // 1.536: to nearest
      {{1000000, 268}, {}, {1024, 1}},   // 0.27: at least 1
      {{16384, 300}, {200, 255}, {1024, 255}},
      {{2000, 100}, {255, 255}, {1024, 100}},  // never above the source's own side
  };
  for (const auto& c : cases) {
    const Extent size = WorkingSize(c.source, c.at_least);
    EXPECT_EQ(size, c.expected) << c.source.width << "x" << c.source.height << " gives "
                                << size.width << "x" << size.height;
  }
}

// Rows in turn, rows bottom up and the passes of an interlaced file all give the area average
// worked out pixel by pixel; an image at the working size is copied as it is.
TEST(WorkingImage, AreaAverageHoldsForAnyOrderOfRows) {
  const struct {
    Extent source, working;
  } cases[] = {
      {{37, 23}, {10, 7}},    // no side divides
      {{64, 64}, {4, 4}},     // whole blocks of 16x16
      {{1100, 40}, {1024, 37}},  // barely reduced: nearly every pixel across an edge
      {{7, 9}, {7, 3}},       // one side as it is
      {{300, 5}, {1, 1}},
      {{9, 6}, {9, 6}},       // a copy
  };
  std::uint32_t seed = 1;
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.source.width) + "x" +
                             std::to_string(c.source.height) + " to " +
                             std::to_string(c.working.width) + "x" +
                             std::to_string(c.working.height);
    const RgbaImage source = NoisyRgba(c.source.width, c.source.height, seed++);
    const RgbaImage expected =
        c.source == c.working ? source : AreaAverage(source, c.working);
    const std::size_t row_bytes = std::size_t(source.width) * 4;

    WorkingImageBuilder in_turn(c.source, c.working);
    for (std::int32_t y = 0; y < source.height; ++y) {
      in_turn.AddPixels(y, 0, 1, source.width, source.rgba.data() + y * row_bytes);
    }
    EXPECT_EQ(in_turn.Finish().rgba, expected.rgba) << what << ", rows in turn";

    WorkingImageBuilder bottom_up(c.source, c.working);
    for (std::int32_t y = source.height - 1; y >= 0; --y) {
      bottom_up.AddPixels(y, 0, 1, source.width, source.rgba.data() + y * row_bytes);
    }
    EXPECT_EQ(bottom_up.Finish().rgba, expected.rgba) << what << ", rows bottom up";

    WorkingImageBuilder by_passes(c.source, c.working);
    AddByPasses(by_passes, source);
    const RgbaImage passes = by_passes.Finish();
    EXPECT_EQ(passes.width, c.working.width) << what;
    EXPECT_EQ(passes.height, c.working.height) << what;
    EXPECT_EQ(passes.rgba, expected.rgba) << what << ", by passes";
  }
}

// A transparent pixel's colour does not count: flattened onto any background, the working
// pixel is the mean of the source pixels flattened. And a little transparency is never
// rounded away.
TEST(WorkingImage, ColorsAreWeightedByAlphaAndTransparencyStays) {
  const auto reduce = [](std::vector<std::uint8_t> rgba) {
    const std::int32_t width = static_cast<std::int32_t>(rgba.size() / 4);
    WorkingImageBuilder builder({width, 1}, {1, 1});
    builder.AddPixels(0, 0, 1, width, rgba.data());
    return builder.Finish().rgba;
  };
  // Transparent red beside opaque blue: half-transparent blue, not purple.
  EXPECT_EQ(reduce({255, 0, 0, 0, 0, 0, 255, 255}), (std::vector<std::uint8_t>{0, 0, 255, 128}));
  // Red at alpha 51 beside transparent green: red at half that alpha, 25.5 rounded up.
  EXPECT_EQ(reduce({255, 0, 0, 51, 0, 255, 0, 0}), (std::vector<std::uint8_t>{255, 0, 0, 26}));
  EXPECT_EQ(reduce({1, 2, 3, 0, 4, 5, 6, 0}), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  // 599 opaque white pixels and one at alpha 0 average 254.6: kept below 255.
  std::vector<std::uint8_t> nearly_opaque(600 * 4, 255);
  nearly_opaque[3] = 0;
  EXPECT_EQ(reduce(nearly_opaque), (std::vector<std::uint8_t>{255, 255, 255, 254}));
}

}  // namespace
}  // namespace palvex::test
