// The records of image/ and what needs nothing but them. Numbering colours and the working
// size have their own files (color_numbering_test.cpp, working_image_test.cpp).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "image/expand_indexed.h"
#include "image/rgb_image.h"
#include "indexed_image_fixture.h"

namespace palvex {
namespace {

using test::MakeImage;

// The pixels of an RGB image as 0xRRGGBB, row by row.
std::vector<std::uint32_t> Packed(const RgbImage& image) {
  std::vector<std::uint32_t> colors;
  for (std::int32_t y = 0; y < image.height; ++y) {
    for (std::int32_t x = 0; x < image.width; ++x) colors.push_back(PackRgb(image.At(x, y)));
  }
  return colors;
}

TEST(ExpandIndexed, EachPixelShowsItsEntryAndAnythingElseShowsBlack) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    const char* name;
    IndexedImage image;
    std::vector<std::uint32_t> shown;
  };
  const Case cases[] = {
      {"entries in row order", MakeImage(3, 2, {0xFF0000, 0x00FF00, 0x0000FF}, {0, 1, 2, 2, 1, 0}),
       {0xFF0000, 0x00FF00, 0x0000FF, 0x0000FF, 0x00FF00, 0xFF0000}},
      {"indices outside the palette", MakeImage(5, 1, {0x123456, 0xABCDEF}, {-1, 2, 1, kMax, 0}),
       {0x000000, 0x000000, 0xABCDEF, 0x000000, 0x123456}},
      {"no palette at all", MakeImage(2, 1, {}, {0, 1}), {0x000000, 0x000000}},
      // Fewer indices than width x height: the rest is black, nothing is read past the end.
      {"fewer pixels than the size", MakeImage(2, 2, {0xFFFFFF}, {0}),
       {0xFFFFFF, 0x000000, 0x000000, 0x000000}},
      {"more pixels than the size", MakeImage(1, 1, {0xFFFFFF, 0x808080}, {1, 0, 0}), {0x808080}},
      // Entries beyond 24 bits come only from malformed decimal text: the low 24 bits show.
      {"entries beyond 24 bits", MakeImage(3, 1, {0x01FF8000, -1, kMax}, {0, 1, 2}),
       {0xFF8000, 0xFFFFFF, 0xFFFFFF}},
      {"nothing", MakeImage(0, 0, {}, {}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RgbImage shown = ExpandIndexed(c.image);
    EXPECT_EQ(shown.width, c.image.width);
    EXPECT_EQ(shown.height, c.image.height);
    EXPECT_EQ(shown.rgb.size(), std::size_t(c.image.width) * c.image.height * 3);
    EXPECT_EQ(Packed(shown), c.shown);
  }
}

TEST(RgbImage, PixelsAreRowMajorThreeBytesEachAndPackAsRrGgBb) {
  const RgbImage image{2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
  EXPECT_EQ(image.At(1, 0), (Rgb8{4, 5, 6}));
  EXPECT_EQ(image.At(0, 1), (Rgb8{7, 8, 9}));
  EXPECT_EQ(PackRgb(image.At(1, 1)), 0x0A0B0Cu);
  for (const std::uint32_t color : {0x000000u, 0x0000FFu, 0x00FF00u, 0xFF0000u, 0x80FF01u}) {
    EXPECT_EQ(PackRgb(UnpackRgb(color)), color) << std::hex << color;
  }
  EXPECT_EQ(UnpackRgb(0xFF123456u), (Rgb8{0x12, 0x34, 0x56})) << "bits above 24 are dropped";
}

}  // namespace
}  // namespace palvex
