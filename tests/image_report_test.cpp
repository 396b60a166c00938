#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "convert_cli/image_converter.h"
#include "test_support.h"

namespace palvex {
namespace {

// The grid cell as the C library's "%-4d" writes it, for comparison.
std::string Cell(std::int32_t value) {
  char text[32];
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

  std::string grid = "  ";
  for (std::int32_t y = 0; y < image.height; ++y) {
    if (y > 0) grid += "\n  ";
    for (std::int32_t value : values) grid += Cell(value);
  }
  const std::string expected = "\n\ncolor_type=PNG_COLOR_TYPE_PALETTE\nwidth=12\nheight=2000\n"
                               "color_num=0\npixel_num=24000\nbit_num=8\n\npalette\n----\n\n"
                               "pixels\n----\n" + grid + "\n\n";
  test::ConsoleCapture console;
  EXPECT_TRUE(converter.ShowImageInfo());
  EXPECT_TRUE(console.Out() == expected);
}

}  // namespace
}  // namespace palvex
