#include "fit/oklab.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace palvex::fit {
namespace {

double SrgbToLinear(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double c) {
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

// Linear light for each byte value: the conversion runs once a pixel, so a table pays.
const std::array<double, 256>& LinearTable() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = SrgbToLinear(i / 255.0);
    return t;
  }();
  return table;
}

std::uint8_t ToByte(double c) {
  const double v = std::round(std::clamp(LinearToSrgb(std::clamp(c, 0.0, 1.0)), 0.0, 1.0) * 255);
  return static_cast<std::uint8_t>(v);
}

Lab Convert(Rgb8 color) {
  const auto& lin = LinearTable();
  const double r = lin[color.r], g = lin[color.g], b = lin[color.b];
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

}  // namespace

// Icons repeat few colours, and the cube roots dominate the conversion: a small cache of
// recent colours, one per thread, returns the very value computed before.
Lab ToOklab(Rgb8 color) {
  // Zero means empty, so that the cache starts as zeros: it then takes no room in the program
  // file and costs nothing at start-up, where initialised thread-local data is copied in.
  struct Slot {
    std::uint32_t key_plus_one;  // the packed colour + 1
    Lab lab;
  };
  thread_local std::array<Slot, 4096> cache{};
  const std::uint32_t packed =
      (std::uint32_t{color.r} << 16) | (std::uint32_t{color.g} << 8) | color.b;
  const std::uint32_t key = packed + 1;
  Slot& slot = cache[(packed * 2654435761u) >> 20];
  if (slot.key_plus_one != key) {
    slot.key_plus_one = key;
    slot.lab = Convert(color);
  }
  return slot.lab;
}

Rgb8 ToSrgb(const Lab& color) {
  const double l_ = color.l + 0.3963377774 * color.a + 0.2158037573 * color.b;
  const double m_ = color.l - 0.1055613458 * color.a - 0.0638541728 * color.b;
  const double s_ = color.l - 0.0894841775 * color.a - 1.2914855480 * color.b;
  const double l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
  return {ToByte(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
          ToByte(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
          ToByte(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s)};
}

double Distance(const Lab& x, const Lab& y) { return std::sqrt(SquaredDistance(x, y)); }

}  // namespace palvex::fit
