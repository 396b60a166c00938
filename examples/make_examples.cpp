// Draws the sample icons in examples/: run as `make_examples <folder>`.
#include <algorithm>
#include <cmath>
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

// A colour with straight alpha, each channel 0 to 1.
struct Paint {
  double r, g, b, a;
};

// Paints `top` over `under`, both with straight alpha.
Paint Over(const Paint& top, const Paint& under) {
  const double a = top.a + under.a * (1 - top.a);
  if (a == 0) return {0, 0, 0, 0};
  const auto mix = [&](double t, double u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
  return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

Paint Hex(std::uint32_t rgb, double alpha = 1) {
  return {(rgb >> 16) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

bool InEllipse(double x, double y, double cx, double cy, double rx, double ry) {
  const double dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1;
}

// The smiley at one point of the 48 x 48 canvas, back to front: a soft shadow, a dark rim, the
// face shaded from yellow at the top to orange at the bottom, pink cheeks, eyes and a smile.
Paint SmileyAt(double x, double y) {
  const double cx = 23, cy = 23, radius = 21;
  const Paint dark = Hex(0x4A2C0F);
  Paint paint{0, 0, 0, 0};
  if (InEllipse(x, y, cx + 2, cy + 2.5, radius, radius)) paint = Over(Hex(0x000000, 0.3), paint);
  if (!InEllipse(x, y, cx, cy, radius, radius)) return paint;
  if (!InEllipse(x, y, cx, cy, radius - 2.5, radius - 2.5)) return Over(dark, paint);
  const double t = std::clamp((y - (cy - radius)) / (2 * radius), 0.0, 1.0);
  const Paint top = Hex(0xFFE45C), bottom = Hex(0xF5A623);
  paint = Over({top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                top.b + (bottom.b - top.b) * t, 1},
               paint);
  if (InEllipse(x, y, cx - 11.5, cy + 4, 3.5, 2.5) || InEllipse(x, y, cx + 11.5, cy + 4, 3.5, 2.5)) {
    paint = Over(Hex(0xFF6F61, 0.7), paint);
  }
  if (InEllipse(x, y, cx - 6.5, cy - 5, 2.6, 4.2) || InEllipse(x, y, cx + 6.5, cy - 5, 2.6, 4.2)) {
    paint = Over(dark, paint);
  }
  // The smile: the lower part of a ring around a point above the centre, with round ends.
  const double sx = cx, sy = cy + 1, inner = 9.5, outer = 12.5;
  const double distance = std::hypot(x - sx, y - sy);
  const double angle = std::atan2(y - sy, x - sx);  // y grows downwards
  const double start = 0.45, end = 3.14159265358979 - 0.45;
  const double middle = (inner + outer) / 2, cap = (outer - inner) / 2;
  const bool on_ring = distance >= inner && distance <= outer && angle >= start && angle <= end;
  const bool on_cap =
      InEllipse(x, y, sx + middle * std::cos(start), sy + middle * std::sin(start), cap, cap) ||
      InEllipse(x, y, sx + middle * std::cos(end), sy + middle * std::sin(end), cap, cap);
  if (on_ring || on_cap) paint = Over(dark, paint);
  return paint;
}

// A 48 x 48 smiley badge with straight alpha, antialiased by averaging 8 x 8 samples a pixel:
// what an ordinary icon looks like, for `palvex fit`.
PngFixture RgbaSmiley() {
  constexpr int kSize = 48, kSamples = 8;
  PngFixture fixture;
  fixture.width = kSize;
  fixture.height = kSize;
  fixture.color_type = 6;
  for (int py = 0; py < kSize; ++py) {
    for (int px = 0; px < kSize; ++px) {
      // Averaged with premultiplied alpha, so that transparent samples add no colour.
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Paint p = SmileyAt(px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples);
          r += p.r * p.a;
          g += p.g * p.a;
          b += p.b * p.a;
          a += p.a;
        }
      }
      const auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
      const std::uint32_t alpha = byte(a / (kSamples * kSamples));
      if (alpha == 0) {
        for (int c = 0; c < 4; ++c) fixture.samples.push_back(0);
        continue;
      }
      fixture.samples.push_back(byte(r / a));
      fixture.samples.push_back(byte(g / a));
      fixture.samples.push_back(byte(b / a));
      fixture.samples.push_back(alpha);
    }
  }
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
  palvex::test::WritePngFixture(folder + "/smiley_rgba.png", RgbaSmiley());
  return 0;
}
