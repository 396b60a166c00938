#pragma once

// Icons drawn for the quantizer's tests: each shows one kind of colour a palette can lose.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/rgb_image.h"

namespace palvex::drawn_icons {

inline RgbImage White(int w, int h) {
  return RgbImage{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3, 255)};
}

inline bool Reddish(Rgb8 c) { return c.r >= c.g + 80 && c.r >= c.b + 80; }

// A grey mascot on white, 48x48: a mid-grey body under a slightly lighter head, a light belly,
// white eyes, and a red nose of a few pixels, each in a flat colour with hard edges on a grid
// of 3, so that at 16x16 every part covers whole pixels. Two of its greys are close; the nose
// alone is in a colour of its own, the one everyone recognises it by.
inline constexpr int kNoseX = 21, kNoseY = 15;  // the nose's top-left corner at 48x48, 6x6 pixels
// Fills the box [left, right) x [top, bottom) of `image`, each pixel `colour` times
// `light(x, y)` (the drawing lit from one side), clamped below white.
template <typename Light>
void PaintBox(RgbImage& image, int left, int top, int right, int bottom, Rgb8 colour,
              Light light) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const double l = light(x, y);
      const auto lit = [&](std::uint8_t v) {
        return l == 1 ? v : static_cast<std::uint8_t>(std::clamp(v * l, 0.0, 250.0));
      };
      std::uint8_t* p = image.rgb.data() + (std::size_t(y) * image.width + x) * 3;
      p[0] = lit(colour.r), p[1] = lit(colour.g), p[2] = lit(colour.b);
    }
  }
}

inline RgbImage Mascot() {
  RgbImage image = White(48, 48);
  const auto paint = [&](int left, int top, int right, int bottom, Rgb8 c) {
    PaintBox(image, left, top, right, bottom, c, [](int, int) { return 1.0; });
  };
  paint(9, 24, 39, 45, {120, 120, 120});                             // body
  paint(15, 27, 33, 42, {205, 205, 205});                            // belly
  paint(12, 3, 36, 24, {145, 145, 145});                             // head
  paint(15, 9, 21, 15, {255, 255, 255});                             // eyes
  paint(27, 9, 33, 15, {255, 255, 255});
  paint(kNoseX, kNoseY, kNoseX + 6, kNoseY + 6, {200, 30, 30});     // nose
  return image;
}

// The mascot lit from the left as drawn icons are: every grey shaded across the figure, and the
// nose from a light red to a dark one. The greys' many shades now compete for the entries,
// and the red ones, spread out, each lose little by merging into a grey.
inline RgbImage ShadedMascot() {
  RgbImage image = Mascot();
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      std::uint8_t* p = image.rgb.data() + (std::size_t(y) * 48 + x) * 3;
      const double light = 1.25 - 0.5 * (x + y) / 94.0;
      if (p[0] == p[1] && p[1] == p[2] && p[0] < 255) {
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(std::clamp(p[0] * light, 0.0, 250.0));
      } else if (Reddish({p[0], p[1], p[2]})) {
        const double shade = 1.2 - 0.1 * ((x - kNoseX) + (y - kNoseY));
        p[0] = static_cast<std::uint8_t>(std::min(255.0, 200 * shade));
        p[1] = p[2] = static_cast<std::uint8_t>(40 * shade);
      }
    }
  }
  return image;
}

// A monitor on white, 48x48, lit from the left: a light grey frame and stand round a dark
// grey-blue screen, and on the screen a small yellow moon, every part shaded. The cheapest
// four colours give the moon and the frame's light side one dull mean between them.
inline constexpr int kMoonX = 27, kMoonY = 12;  // the moon's top-left corner at 48x48, 6x9 pixels
inline RgbImage MonitorWithMoon() {
  RgbImage image = White(48, 48);
  const auto paint = [&](int left, int top, int right, int bottom, Rgb8 c) {
    PaintBox(image, left, top, right, bottom, c,
             [](int x, int y) { return 1.2 - 0.4 * (x + y) / 94.0; });
  };
  paint(3, 6, 45, 36, {185, 185, 185});                           // frame
  paint(9, 9, 39, 33, {70, 80, 120});                             // screen
  paint(kMoonX, kMoonY, kMoonX + 6, kMoonY + 9, {235, 205, 30});  // moon
  paint(18, 36, 30, 42, {150, 150, 150});                         // stand
  return image;
}

// A 48x48 drawing as icons are drawn: on white, a disc shaded from a mid blue to a pale one,
// ringed by a dark outline 1 pixel wide, a third of a pixel at 16x16.
inline RgbImage OutlinedDisc() {
  RgbImage image = White(48, 48);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      const double r = std::hypot(x - 23.5, y - 23.5);
      if (r > 21) continue;
      const double t = x / 47.0;  // the shading, left to right
      Rgb8 c{std::uint8_t(70 + 150 * t), std::uint8_t(110 + 120 * t), std::uint8_t(190 + 60 * t)};
      if (r > 20) c = {20, 25, 45};
      std::uint8_t* p = image.rgb.data() + (std::size_t(y) * 48 + x) * 3;
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
  }
  return image;
}

}  // namespace palvex::drawn_icons
