#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "convert_cli/image_converter.h"
#include "im0/reduce_palette.h"
#include "indexed_image_fixture.h"
#include "test_support.h"

namespace palvex {
namespace {

using test::ConsoleCapture;
using test::MakeImage;

// The text of a report after `marker`, up to `end` (or to its end).
std::string Section(const std::string& text, const std::string& marker,
                    const std::string& end = "") {
  const std::size_t start = text.find(marker);
  if (start == std::string::npos) return "<no " + marker + ">";
  const std::size_t from = start + marker.size();
  return end.empty() ? text.substr(from) : text.substr(from, text.find(end, from) - from);
}

// ---- DataSize and the size report ----

TEST(DataSize, FreshConverterHoldsAnEmptyRecordOfNineBytes) {
  ImageConverter converter;
  EXPECT_EQ(converter.image(), IndexedImage{});
  EXPECT_EQ(converter.DataSize(), 9);
}

TEST(DataSize, CountsHeaderPaletteAndWholePixelBytesAndPrintsTheSame) {
  struct Case {
    std::int32_t bit_num, pixel_num, color_num;
    std::int64_t size;
  };
  const Case cases[] = {
      {1, 9, 1, 14},     // the ninth bit takes a whole byte
      {1, 6, 2, 16},
      {4, 3, 16, 59},
      {2, 256, 4, 85},   // 16 x 16 in four colours: exactly the limit
      {4, 256, 5, 152},  // a fifth colour doubles the pixel bytes
      {8, 1, 256, 778},
      // The product of depth and pixels passes 32 bits here; the size must not wrap.
      {8, std::int32_t{1} << 28, 256, (std::int64_t{1} << 28) + 768 + 9},
      {8, std::numeric_limits<std::int32_t>::max(), 0, std::int64_t{2147483647} + 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bit_num << " bits x " << c.pixel_num << " pixels, "
                                    << c.color_num << " colours");
    ImageConverter converter;
    converter.image().bit_num = c.bit_num;
    converter.image().pixel_num = c.pixel_num;
    converter.image().color_num = c.color_num;
    EXPECT_EQ(converter.DataSize(), c.size);

    ConsoleCapture console;
    EXPECT_TRUE(converter.ShowDataSize());
    EXPECT_EQ(console.Out(), "\n\nTotal image data size: " + std::to_string(c.size) + "\n\n\n");
    EXPECT_EQ(console.Err(), "");
  }
}

// ---- Colour reduction ----

TEST(ReduceColors, DropsUnusedEntriesKeepsOrderAndRenumbersPixels) {
  ImageConverter converter;
  converter.image() = MakeImage(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {1, 3, 3, 1},
                                {0, 1, 0, 1});
  ConsoleCapture console;
  EXPECT_TRUE(converter.ReduceColors());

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
  const std::pair<std::int32_t, std::int32_t> kept_to_bits[] = {
      {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {8, 4}, {16, 4}, {17, 8}, {256, 8}};
  for (const auto& [kept, bits] : kept_to_bits) {
    SCOPED_TRACE(testing::Message() << kept << " colours kept");
    // An unused entry in front, so the depth must follow the count after compaction.
    std::vector<std::int32_t> palette(kept + 1), pixels(kept), used(kept + 1, 1);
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
    palette[i + 1] = 0x010101 * (i % 256) + (i / 256);
    pixels[i] = 257 - i;
  }
  IndexedImage expected = MakeImage(257, 1, {palette.begin() + 1, palette.end()}, pixels, used);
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
    EXPECT_EQ(image.bit_num, 1);
    EXPECT_EQ(console.Err(), "");
  }
}

TEST(ReduceColors, IndicesOutsideThePaletteBecomeZero) {
  IndexedImage image = MakeImage(6, 1, {0xA, 0xB, 0xC}, {2, 1, 0, -1, 3,
                                                         std::numeric_limits<std::int32_t>::max()},
                                 {0, 1, 1});
  EXPECT_TRUE(ReducePalette(image));
  EXPECT_EQ(image.palette, (std::vector<std::int32_t>{0xB, 0xC}));
  EXPECT_EQ(image.pixels, (std::vector<std::int32_t>{1, 0, 0, 0, 0, 0}));
}

// ---- The image dump ----

TEST(ShowImageInfo, PrintsHeaderPaletteAndOneGridLinePerRow) {
  ImageConverter converter;
  converter.image() = MakeImage(3, 2, {0xFF8000, 0x000001}, {0, 1, 0, 1, 0, 1});
  converter.image().bit_num = 1;
  const IndexedImage before = converter.image();
  ConsoleCapture console;
  EXPECT_TRUE(converter.ShowImageInfo());
  EXPECT_EQ(console.Out(),
            "\n\ncolor_type=PNG_COLOR_TYPE_PALETTE\n"
            "width=3\nheight=2\ncolor_num=2\npixel_num=6\nbit_num=1\n"
            "\npalette\n----\n"
            "  0: ff8000\n"
            "  1: 000001\n"
            "\npixels\n----\n"
            "  0   1   0   \n"
            "  1   0   1   \n"
            "\n");
  EXPECT_EQ(console.Err(), "");
  EXPECT_EQ(converter.image(), before);
}

TEST(ShowImageInfo, AnEmptyImagePrintsEmptySections) {
  ImageConverter converter;
  ConsoleCapture console;
  EXPECT_TRUE(converter.ShowImageInfo());
  EXPECT_EQ(console.Out(),
            "\n\ncolor_type=?\nwidth=0\nheight=0\ncolor_num=0\npixel_num=0\nbit_num=0\n"
            "\npalette\n----\n"
            "\npixels\n----\n"
            "\n\n");
}

TEST(ShowImageInfo, NamesOnlyTheTwoColourTypesItConverts) {
  const std::pair<std::uint8_t, std::string> names[] = {{0, "?"},
                                                        {2, "PNG_COLOR_TYPE_RGB"},
                                                        {3, "PNG_COLOR_TYPE_PALETTE"},
                                                        {6, "?"},
                                                        {255, "?"}};
  for (const auto& [color_type, name] : names) {
    ImageConverter converter;
    converter.image().color_type = color_type;
    ConsoleCapture console;
    converter.ShowImageInfo();
    EXPECT_EQ(Section(console.Out(), "\n\ncolor_type=", "\n"), name) << int{color_type};
  }
}

TEST(ShowImageInfo, PaletteShowsRedUnmaskedWithItsSign) {
  // Entries beyond 24 bits come only from malformed decimal text; red then keeps every
  // bit above 15, green and blue stay two digits.
  ImageConverter converter;
  const std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
  converter.image() =
      MakeImage(1, 1, {0x000000, 0xABCDEF, 0x01FF8000, 0x7FFFFFFF, -1, lowest}, {0});
  ConsoleCapture console;
  converter.ShowImageInfo();
  EXPECT_EQ(Section(console.Out(), "palette\n----\n", "\npixels"),
            "  0: 000000\n"
            "  1: abcdef\n"
            "  2: 1ff8000\n"
            "  3: 7fffffff\n"
            "  4: ffffffffffff\n"
            "  5: ffff80000000\n");
}

TEST(ShowImageInfo, GridPadsIndicesToFourAndBreaksRowsByWidth) {
  struct Case {
    std::int32_t width, height;
    std::vector<std::int32_t> pixels;
    std::string grid;
  };
  const Case cases[] = {
      {1, 3, {0, 1, 2}, "  0   \n  1   \n  2   \n\n"},
      {4, 1, {7, 1000, 12345, -1}, "  7   100012345-1  \n\n"},
      {2, 2, {10, 255, 300, 0}, "  10  255 \n  300 0   \n\n"},
  };
  for (const Case& c : cases) {
    ImageConverter converter;
    converter.image() = MakeImage(c.width, c.height, {0}, c.pixels);
    ConsoleCapture console;
    converter.ShowImageInfo();
    EXPECT_EQ(Section(console.Out(), "pixels\n----\n"), c.grid) << c.width << "x" << c.height;
  }
}

TEST(ShowImageInfo, ALargeDumpArrivesWhole) {
  // Enough text to pass through the report's buffer several times.
  const std::int32_t width = 200, height = 500;
  std::vector<std::int32_t> pixels(width * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::int32_t>(i % 1000);
  ImageConverter converter;
  converter.image() = MakeImage(width, height, {0}, pixels);
  ConsoleCapture console;
  converter.ShowImageInfo();
  const std::string grid = Section(console.Out(), "pixels\n----\n");
  EXPECT_EQ(grid.size(), std::size_t{height} * (2 + 4 * width + 1) + 1);
  const std::string last_row = grid.substr(grid.size() - (1 + 2 + 4 * width + 2));
  EXPECT_EQ(last_row.substr(0, 15), "\n  800 801 802 ");
  EXPECT_EQ(last_row.substr(last_row.size() - 6), "999 \n\n");
}

}  // namespace
}  // namespace palvex
