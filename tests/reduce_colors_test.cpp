#include "im0/reduce_palette.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "test_support.h"

namespace palvex {
namespace {

// Images whose every entry is in use, as after reading an RGB PNG: the palette stays as it is
// and only indices outside it become 0.
TEST(ReducePalette, EveryEntryUsedKeepsPaletteAndZeroesOnlyStrayIndices) {
  struct Case {
    std::vector<std::int32_t> palette;
    std::vector<std::int32_t> pixels;
    std::vector<std::int32_t> expected_pixels;
    std::int32_t expected_bit_num;
  };
  const Case cases[] = {
      {{0x000000, 0xFFFFFF}, {1, 0, 0, 1}, {1, 0, 0, 1}, 1},
      {{0x000000, 0xFFFFFF, 0x00FF00}, {2, -1, 3, 7, 1}, {2, 0, 0, 0, 1}, 2},
      {{0x123456}, {0, 0, 1}, {0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    IndexedImage image;
    image.color_num = static_cast<std::int32_t>(c.palette.size());
    image.pixel_num = static_cast<std::int32_t>(c.pixels.size());
    image.palette = c.palette;
    image.pixels = c.pixels;
    image.used.assign(c.palette.size(), 1);
    image.bit_num = 8;
    EXPECT_TRUE(ReducePalette(image));
    EXPECT_EQ(image.palette, c.palette);
    EXPECT_EQ(image.pixels, c.expected_pixels);
    EXPECT_EQ(image.used, std::vector<std::int32_t>(c.palette.size(), 1));
    EXPECT_EQ(image.bit_num, c.expected_bit_num);
  }
}

TEST(ReducePalette, MoreThan256ColoursAllUsedKeepsBitNum) {
  IndexedImage image;
  image.color_num = 257;
  image.pixel_num = 257;
  image.bit_num = 8;
  for (std::int32_t i = 0; i < 257; ++i) {
    image.palette.push_back(i * 3);
    image.pixels.push_back(256 - i);
  }
  image.used.assign(257, 1);
  const IndexedImage before = image;
  test::ConsoleCapture console;
  EXPECT_FALSE(ReducePalette(image));
  EXPECT_EQ(console.Err(), "Error... Too many colors\n");
  EXPECT_EQ(image.palette, before.palette);
  EXPECT_EQ(image.pixels, before.pixels);
  EXPECT_EQ(image.color_num, 257);
  EXPECT_EQ(image.bit_num, 8);
}

}  // namespace
}  // namespace palvex
