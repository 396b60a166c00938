#include "image/color_numbering.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "convert_cli/image_converter.h"
#include "test_support.h"

namespace palvex {
namespace {

// Numbers `colors` in order of first occurrence, once through ColorNumbering and once with
// a plain array over all 24-bit colours, and expects the same palette and indices.
void ExpectFirstOccurrenceOrder(const std::vector<std::uint32_t>& colors) {
  ColorNumbering numbering;
  ASSERT_TRUE(numbering.ok());
  std::vector<std::int32_t> palette;
  std::vector<std::int32_t> expected_palette;
  std::vector<std::int32_t> expected(std::size_t{1} << 24, -1);
  for (std::size_t i = 0; i < colors.size(); ++i) {
    std::int32_t& index = expected[colors[i]];
    if (index < 0) {
      index = static_cast<std::int32_t>(expected_palette.size());
      expected_palette.push_back(static_cast<std::int32_t>(colors[i]));
    }
    const std::int32_t got = numbering.IndexOf(colors[i], palette);
    if (got != index) {
      ADD_FAILURE() << "colour #" << i << " (" << std::hex << colors[i] << std::dec
                    << ") numbered " << got << ", expected " << index;
      return;
    }
  }
  EXPECT_TRUE(palette == expected_palette);
}

TEST(ColorNumbering, KeepsFirstOccurrenceOrderThroughCollisionsAndGrowth) {
  // Colours that differ only in one channel, or only in a high bit, land close together
  // under a weak hash; black and white are the ends of the key range.
  std::vector<std::uint32_t> structured;
  for (int round = 0; round < 3; ++round) {
    for (std::uint32_t step = 0; step < 600; ++step) {
      structured.push_back((round % 2 ? 599 - step : step) << 16 & 0xFF0000);
      structured.push_back(step << 8 & 0xFF00);
      structured.push_back(0x800000 | step);
    }
    structured.push_back(0x000000);
    structured.push_back(0xFFFFFF);
  }
  ExpectFirstOccurrenceOrder(structured);

  // 2.4 million draws from all 24-bit colours, about 2.2 million of them distinct, then the
  // first draws again: the table doubles many times, then turns into the direct table, which
  // must still know every colour seen before.
  std::vector<std::uint32_t> photo;
  std::uint32_t state = 12345;
  for (int i = 0; i < 2'400'000; ++i) {
    state = state * 1664525u + 1013904223u;
    photo.push_back(state >> 8);
  }
  photo.insert(photo.end(), photo.begin(), photo.begin() + 200'000);
  ExpectFirstOccurrenceOrder(photo);
}

TEST(ColorNumbering, NumbersAllTwoTo24ColoursWithoutOverflow) {
  ColorNumbering numbering;
  std::vector<std::int32_t> palette;
  constexpr std::uint32_t kColors = 1u << 24;
  // Multiplying by an odd number permutes the 24-bit colours: each comes once, scattered.
  auto nth_color = [](std::uint32_t i) { return (i * 2654435761u) & 0xFFFFFF; };
  for (std::uint32_t i = 0; i < kColors; ++i) {
    ASSERT_EQ(numbering.IndexOf(nth_color(i), palette), static_cast<std::int32_t>(i));
  }
  ASSERT_EQ(palette.size(), kColors);
  for (std::uint32_t i = 0; i < kColors; i += 4099) {
    ASSERT_EQ(numbering.IndexOf(nth_color(i), palette), static_cast<std::int32_t>(i));
  }
  EXPECT_EQ(palette.size(), kColors);
}

TEST(ReadPng, RunsOfOneColourAndReturnsToEarlierColours) {
  test::TempDir directory;
  const std::string path = directory.File("runs.png");
  test::PngFixture fixture;
  fixture.width = 5;
  fixture.height = 2;
  // Rows: black black white white black / red black black red red.
  const std::uint32_t black = 0x000000, white = 0xFFFFFF, red = 0xFF0000;
  for (std::uint32_t color :
       {black, black, white, white, black, red, black, black, red, red}) {
    fixture.samples.insert(fixture.samples.end(), {color >> 16, color >> 8 & 0xFF, color & 0xFF});
  }
  test::WritePngFixture(path, fixture);

  ImageConverter converter;
  ASSERT_TRUE(converter.ReadPng(test::Wide(path).c_str()));
  const IndexedImage& image = converter.image();
  EXPECT_EQ(image.palette, (std::vector<std::int32_t>{0x000000, 0xFFFFFF, 0xFF0000}));
  EXPECT_EQ(image.pixels, (std::vector<std::int32_t>{0, 0, 1, 1, 0, 2, 0, 0, 2, 2}));
  EXPECT_EQ(image.used, (std::vector<std::int32_t>{1, 1, 1}));
  EXPECT_EQ(image.color_num, 3);
}

}  // namespace
}  // namespace palvex
