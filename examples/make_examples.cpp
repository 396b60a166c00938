// Draws the sample icons in examples/: run as `make_examples <folder>`.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using palvex::test::PngFixture;

// One character per pixel; `colors` maps each character to a palette position.
std::vector<std::uint32_t> Indices(const std::vector<std::string>& rows, const std::string& keys) {
  std::vector<std::uint32_t> indices;
  for (const std::string& row : rows) {
    for (char key : row) indices.push_back(static_cast<std::uint32_t>(keys.find(key)));
  }
  return indices;
}

// An 8 x 8 heart in four colours, stored as full-colour RGB.
PngFixture RgbHeart() {
  const std::vector<std::string> rows = {
      ".rr..rr.",
      "rpprrrrd",
      "rprrrrrd",
      "rrrrrrrd",
      ".rrrrrd.",
      "..rrrd..",
      "...rd...",
      "........",
  };
  const std::uint32_t colors[] = {0xFFFFFF, 0xE02020, 0xFF9090, 0x801010};
  PngFixture fixture;
  fixture.width = 8;
  fixture.height = 8;
  fixture.color_type = 2;
  for (std::uint32_t index : Indices(rows, ".rpd")) {
    fixture.samples.push_back(colors[index] >> 16);
    fixture.samples.push_back((colors[index] >> 8) & 0xFF);
    fixture.samples.push_back(colors[index] & 0xFF);
  }
  return fixture;
}

// A 16 x 16 tick at 4 bits per pixel whose 16-entry palette uses only entries 3 and 12.
PngFixture PaletteTick() {
  const std::vector<std::string> rows = {
      "................", "................", "..............#.", ".............##.",
      "............##..", "...........##...", "..........##....", ".#.......##.....",
      ".##.....##......", "..##...##.......", "...##.##........", "....###.........",
      ".....#..........", "................", "................", "................",
  };
  PngFixture fixture;
  fixture.width = 16;
  fixture.height = 16;
  fixture.color_type = 3;
  fixture.bit_depth = 4;
  for (std::uint32_t i = 0; i < 16; ++i) fixture.palette.push_back(0x111111 * i);
  fixture.palette[3] = 0xF0F0F0;
  fixture.palette[12] = 0x208040;
  for (std::uint32_t index : Indices(rows, ".#")) fixture.samples.push_back(index == 0 ? 3 : 12);
  return fixture;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_examples <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  palvex::test::WritePngFixture(folder + "/heart_rgb.png", RgbHeart());
  palvex::test::WritePngFixture(folder + "/tick_palette.png", PaletteTick());
  return 0;
}
