/*
 * Checks the text ShowImageInfo prints for an image record: the header lines, the palette list and
 * the pixel grid. The tests put a record into the converter, open a ConsoleCapture before the call
 * so that the output lands there, and compare the captured text with literals or with text built
 * alongside. Section cuts one part out of a report so that a test need not repeat the rest, and
 * Cell takes the expected padding from the C library rather than from the code under test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "convert_cli/image_converter.h"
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
  // A missing marker comes back as visible text, so the comparison fails and names what was not
  // found.
  if (start == std::string::npos) return "<no " + marker + ">";
  const std::size_t from = start + marker.size();
  // If `end` does not occur, find gives npos; the count is then still larger than the rest, and
  // substr stops at the end of the text.
  return end.empty() ? text.substr(from) : text.substr(from, text.find(end, from) - from);
}

// The grid cell as the C library's "%-4d" writes it, for comparison.
std::string Cell(std::int32_t value) {
  char text[32];
  // The width is a minimum: 7 becomes "7" and three spaces, while 10000 stays five characters with
  // no space after it. The longest value, -2147483648, takes 11 characters and fits the buffer.
  std::snprintf(text, sizeof text, "%-4d", value);
  return text;
}

// Grid cells of every width: the ready-made ones (0 to 9999) and those formatted one by one
// (negative, five digits and more), across more than one buffer's worth of text.
TEST(ShowImageInfo, GridCellsMatchLeftAlignedDecimal) {
  const std::vector<std::int32_t> values = {0,     7,     42,      999,   1000,       9999,
                                            10000, 65535, -1,      -123,  2147483647, -2147483647 - 1};
  ImageConverter converter;
  IndexedImage& image = converter.image();
  image.color_type = 3;
  image.width = static_cast<std::int32_t>(values.size());
  image.height = 2000;
  image.pixel_num = image.width * image.height;
  image.bit_num = 8;
  for (std::int32_t y = 0; y < image.height; ++y) {
    image.pixels.insert(image.pixels.end(), values.begin(), values.end());
  }

  // Newlines go between rows, not after each one; the two that close the grid are added with
  // `expected`.
  std::string grid = "  ";
  for (std::int32_t y = 0; y < image.height; ++y) {
    if (y > 0) grid += "\n  ";
    for (std::int32_t value : values) grid += Cell(value);
  }
  const std::string expected = "\n\ncolor_type=PNG_COLOR_TYPE_PALETTE\nwidth=12\nheight=2000\n"
                               "color_num=0\npixel_num=24000\nbit_num=8\n\npalette\n----\n\n"
                               "pixels\n----\n" + grid + "\n\n";
  ConsoleCapture console;
  EXPECT_TRUE(converter.ShowImageInfo());
  // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both texts, about 132,000
  // characters each, on a failure.
  EXPECT_TRUE(console.Out() == expected);
}

TEST(ShowImageInfo, PrintsHeaderPaletteAndOneGridLinePerRow) {
  ImageConverter converter;
  converter.image() = MakeImage(3, 2, {0xFF8000, 0x000001}, {0, 1, 0, 1, 0, 1});
  converter.image().bit_num = 1;
  // The copy is compared at the end to show that printing leaves the record as it was.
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
  // With no rows even the two-space indent is absent; only the two closing newlines of the grid
  // remain.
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
    // The braces turn the byte into an int, as a uint8_t would be streamed as a character.
    EXPECT_EQ(Section(console.Out(), "\n\ncolor_type=", "\n"), name) << int{color_type};
  }
}

TEST(ShowImageInfo, PaletteShowsRedUnmaskedWithItsSign) {
  // Entries beyond 24 bits come only from malformed decimal text; red then keeps every
  // bit above 15, green and blue stay two digits.
  ImageConverter converter;
  const std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
  // Red is the entry shifted right by 16 with its sign kept. 0x01FF8000 gives 1ff, 80, 00; -1
  // gives ffffffff, ff, ff; the lowest value gives ffff8000, 00, 00.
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
  // In the second case 1000 fills its cell and 12345 overruns its own, so the numbers run
  // together. The indices are printed without a palette lookup, so one palette entry is enough.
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
  // A row is 2 + 4 * 200 + 1 = 803 characters, and one more newline ends the report: 500 * 803 + 1
  // = 401501.
  EXPECT_EQ(grid.size(), std::size_t{height} * (2 + 4 * width + 1) + 1);
  // Takes the newline before the last row, its indent and cells, and the two closing newlines.
  // That row starts at pixel 499 * 200 = 99800, whose value is 800.
  const std::string last_row = grid.substr(grid.size() - (1 + 2 + 4 * width + 2));
  EXPECT_EQ(last_row.substr(0, 15), "\n  800 801 802 ");
  EXPECT_EQ(last_row.substr(last_row.size() - 6), "999 \n\n");
}

}  // namespace
}  // namespace palvex
