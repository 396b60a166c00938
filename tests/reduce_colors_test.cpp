/*
 * Checks what ReducePalette leaves in an IndexedImage, and that ImageConverter::ReduceColors
 * reaches the same image through it. Most cases build the palette, the pixel indices and the
 * `used` flags by hand, run the reduction in place and compare the result with an expected image.
 * Entries whose flag is not exactly 1 are dropped, the rest keep their order, and the pixels are
 * renumbered to match. The two calls differ in one result: with more than 256 colours left,
 * ReducePalette returns false while ReduceColors still returns true.
 */
#include "im0/reduce_palette.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "convert_cli/image_converter.h"
#include "indexed_image_fixture.h"
#include "test_support.h"

namespace palvex {
namespace {

using test::ConsoleCapture;
using test::MakeImage;

// Images whose every entry is in use, as after reading an RGB PNG: the palette stays as it is
// and only indices outside it become 0.
TEST(ReducePalette, EveryEntryUsedKeepsPaletteAndZeroesOnlyStrayIndices) {
  struct Case {
    std::vector<std::int32_t> palette;
    std::vector<std::int32_t> pixels;
    std::vector<std::int32_t> expected_pixels;
    std::int32_t expected_bit_num;
  };
  // In the second row the palette has indices 0 to 2, so -1, 3 and 7 become 0 while 2 and 1 stay.
  // In the third row even a single colour needs a depth of 1.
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
    // No row expects 8, so a depth that was never written shows up as a failure.
    image.bit_num = 8;
    EXPECT_TRUE(ReducePalette(image));
    EXPECT_EQ(image.palette, c.palette);
    EXPECT_EQ(image.pixels, c.expected_pixels);
    EXPECT_EQ(image.used, std::vector<std::int32_t>(c.palette.size(), 1));
    EXPECT_EQ(image.bit_num, c.expected_bit_num);
  }
}

// 257 is the first count that 8 bits cannot index. The pixels run from 256 down to 0, all inside
// the palette, so none of them may change.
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
  // ReducePalette works in place, so the comparison needs a copy taken before the call.
  const IndexedImage before = image;
  ConsoleCapture console;
  EXPECT_FALSE(ReducePalette(image));
  EXPECT_EQ(console.Err(), "Error... Too many colors\n");
  EXPECT_EQ(image.palette, before.palette);
  EXPECT_EQ(image.pixels, before.pixels);
  EXPECT_EQ(image.color_num, 257);
  EXPECT_EQ(image.bit_num, 8);
}

// Palettes with unused entries: ReducePalette compacts them, and the converter's operation
// reports through it.

TEST(ReduceColors, DropsUnusedEntriesKeepsOrderAndRenumbersPixels) {
  ImageConverter converter;
  converter.image() = MakeImage(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {1, 3, 3, 1},
                                {0, 1, 0, 1});
  ConsoleCapture console;
  EXPECT_TRUE(converter.ReduceColors());

  // Entries 1 and 3 are kept and become 0 and 1, which turns the pixels {1, 3, 3, 1} into {0, 1,
  // 1, 0}.
  IndexedImage expected = MakeImage(2, 2, {0x00FF00, 0xFFFFFF}, {0, 1, 1, 0});
  expected.bit_num = 1;
  expected.used = {1, 1, 0, 1};  // keeps its length; the flags past the new count stay
  EXPECT_EQ(converter.image(), expected);
  EXPECT_EQ(console.Err(), "");

  // A second run finds every entry used and every index in place.
  EXPECT_TRUE(converter.ReduceColors());
  EXPECT_EQ(converter.image(), expected);
}

TEST(ReduceColors, ChoosesTheSmallestDepthForTheColoursKept) {
  // The counts lie on both sides of each limit: 2 and 3, 4 and 5, 16 and 17. There is no depth of
  // 3, so 5 colours already take 4 bits.
  const std::pair<std::int32_t, std::int32_t> kept_to_bits[] = {
      {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {8, 4}, {16, 4}, {17, 8}, {256, 8}};
  for (const auto& [kept, bits] : kept_to_bits) {
    SCOPED_TRACE(testing::Message() << kept << " colours kept");
    // An unused entry in front, so the depth must follow the count after compaction.
    std::vector<std::int32_t> palette(kept + 1), pixels(kept), used(kept + 1, 1);
    // With 2 colours kept the palette has 3 entries; a depth taken before compaction would be 2
    // instead of 1.
    used[0] = 0;
    for (std::int32_t i = 0; i < kept; ++i) {
      palette[i + 1] = i;
      pixels[i] = i + 1;
    }
    IndexedImage image = MakeImage(kept, 1, palette, pixels, used);
    image.bit_num = 16;
    ConsoleCapture console;
    EXPECT_TRUE(ReducePalette(image));
    EXPECT_EQ(image.bit_num, bits);
    EXPECT_EQ(image.color_num, kept);
    EXPECT_EQ(console.Err(), "");
  }
}

TEST(ReduceColors, MoreThan256ColoursAreCompactedButKeepTheirDepth) {
  // 258 entries, the first unused: 257 remain.
  std::vector<std::int32_t> palette(258), pixels(257), used(258, 1);
  used[0] = 0;
  for (std::int32_t i = 0; i < 257; ++i) {
    // The first 256 colours are greys. The last, at i = 256, is 0x000001, so that it does not
    // repeat the black at i = 0.
    palette[i + 1] = 0x010101 * (i % 256) + (i / 256);
    pixels[i] = 257 - i;
  }
  IndexedImage expected = MakeImage(257, 1, {palette.begin() + 1, palette.end()}, pixels, used);
  // Entry 0 is gone, so each index moves down by one: 257..1 becomes 256..0.
  for (std::int32_t& pixel : expected.pixels) --pixel;
  expected.used.assign(258, 1);
  expected.bit_num = 16;

  IndexedImage image = MakeImage(257, 1, palette, pixels, used);
  image.bit_num = 16;
  ConsoleCapture console;
  EXPECT_FALSE(ReducePalette(image));
  EXPECT_EQ(console.Err(), "Error... Too many colors\n");
  EXPECT_EQ(image, expected);

  // The converter's operation reports true all the same; run again, it says so again.
  ImageConverter converter;
  // The image is already compacted here, so this also shows that another run changes nothing.
  converter.image() = image;
  EXPECT_TRUE(converter.ReduceColors());
  EXPECT_EQ(console.Err(), "Error... Too many colors\nError... Too many colors\n");
  EXPECT_EQ(converter.image(), expected);
  EXPECT_EQ(console.Out(), "");
}

TEST(ReduceColors, AFullyUsedPaletteOnlyGetsItsDepth) {
  IndexedImage image = MakeImage(3, 2, {0x112233, 0x445566, 0x778899}, {2, 2, 1, 0, 1, 2});
  IndexedImage expected = image;
  expected.bit_num = 2;
  EXPECT_TRUE(ReducePalette(image));
  EXPECT_EQ(image, expected);
}

TEST(ReduceColors, EqualColoursAreNeverMerged) {
  // Entries are matched by position and not by colour, so both copies stay and the pixels keep
  // telling them apart.
  IndexedImage image = MakeImage(3, 1, {0x123456, 0x123456}, {0, 1, 1});
  IndexedImage expected = image;
  expected.bit_num = 1;
  EXPECT_TRUE(ReducePalette(image));
  EXPECT_EQ(image, expected);
}

TEST(ReduceColors, WithoutAnyUsedEntryEveryPixelBecomesZero) {
  struct Case {
    const char* name;
    IndexedImage image;
  };
  // Only a flag of exactly 1 keeps an entry; 2 and -1 count as unused, just like 0.
  const Case cases[] = {
      {"no palette", MakeImage(3, 1, {}, {0, 3, -1})},
      {"no flag set", MakeImage(3, 1, {1, 2, 3}, {0, 1, 2}, {0, 0, 0})},
      {"flags other than 1", MakeImage(3, 1, {1, 2, 3}, {0, 1, 2}, {2, -1, 0})},
      {"nothing at all", MakeImage(0, 0, {}, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexedImage image = c.image;
    ConsoleCapture console;
    EXPECT_TRUE(ReducePalette(image));
    EXPECT_EQ(image.color_num, 0);
    EXPECT_TRUE(image.palette.empty());
    EXPECT_EQ(image.pixels, std::vector<std::int32_t>(c.image.pixels.size(), 0));
    EXPECT_EQ(image.pixel_num, c.image.pixel_num);
    EXPECT_EQ(image.used, c.image.used);
    // An empty palette still gets the smallest depth, 1, and not 0.
    EXPECT_EQ(image.bit_num, 1);
    EXPECT_EQ(console.Err(), "");
  }
}

TEST(ReduceColors, IndicesOutsideThePaletteBecomeZero) {
  // Dropping 0xA moves index 2 to 1 and index 1 to 0. The pixel 0 pointed at the dropped entry,
  // and the last three lie outside the palette, so all four become 0.
  IndexedImage image = MakeImage(6, 1, {0xA, 0xB, 0xC}, {2, 1, 0, -1, 3,
                                                         std::numeric_limits<std::int32_t>::max()},
                                 {0, 1, 1});
  EXPECT_TRUE(ReducePalette(image));
  EXPECT_EQ(image.palette, (std::vector<std::int32_t>{0xB, 0xC}));
  EXPECT_EQ(image.pixels, (std::vector<std::int32_t>{1, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace palvex
