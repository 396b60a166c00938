#include <cstddef>
#include <cstdio>
#include <string>

#include "fit/background.h"
#include "fit/oklab.h"

namespace palvex::fit {
namespace {

// A drawn pixel is one at least half opaque; closer than this (mean OKLab error 5) to the
// background, it is hard to tell from it.
constexpr unsigned kDrawnAlpha = 128;
constexpr double kNearDistance = 0.05;

}  // namespace

// White, as most icons are drawn for light panels, unless half or more of the drawn pixels are
// near white (such an icon nearly vanishes on it); then black, when fewer of them are near
// black than near white.
BackgroundChoice ChooseBackground(const RgbaImage& image) {
  const Rgb8 white{255, 255, 255}, black{0, 0, 0};
  const Lab white_lab = ToOklab(white), black_lab = ToOklab(black);
  const std::size_t pixels = std::size_t(image.width) * std::size_t(image.height);
  std::size_t drawn = 0, near_white = 0, near_black = 0, transparent = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = image.rgba.data() + i * 4;
    if (p[3] < 255) ++transparent;
    if (p[3] < kDrawnAlpha) continue;
    ++drawn;
    const Lab lab = ToOklab({p[0], p[1], p[2]});
    near_white += Distance(lab, white_lab) < kNearDistance;
    near_black += Distance(lab, black_lab) < kNearDistance;
  }
  if (transparent == 0) return {white, "white: the image has no transparency"};
  if (drawn == 0) return {white, "white: no pixel is drawn more than half opaque"};
  const auto percent = [drawn](std::size_t count) {
    return static_cast<int>((200 * count + drawn) / (2 * drawn));  // rounded
  };
  char line[160];
  if (2 * near_white >= drawn && near_black < near_white) {
    std::snprintf(line, sizeof line,
                  "black: %d%% of the drawn pixels are near white and would vanish on it "
                  "(%d%% near black)",
                  percent(near_white), percent(near_black));
    return {black, line};
  }
  std::snprintf(line, sizeof line, "white: %d%% of the drawn pixels are near white (under half)",
                percent(near_white));
  if (2 * near_white >= drawn) {
    std::snprintf(line, sizeof line,
                  "white: %d%% of the drawn pixels are near white, but as many are near black",
                  percent(near_white));
  }
  return {white, line};
}

}  // namespace palvex::fit
