/*
 * Turns a background text into a colour, or into the request to choose one per image.
 * ParseBackground tries auto, then the names in kNamedColors, then the # form, whose digits
 * HexDigit reads.
 */
#include "fit_request/background_color.h"

#include <array>
#include <cctype>
#include <string>

namespace palvex {
namespace {

struct NamedColor {
  std::string_view name;
  Rgb8 color;
};

constexpr std::array<NamedColor, 10> kNamedColors = {{
    {"white", {255, 255, 255}},
    {"black", {0, 0, 0}},
    {"grey", {128, 128, 128}},
    {"gray", {128, 128, 128}},
    {"red", {255, 0, 0}},
    {"green", {0, 128, 0}},
    {"blue", {0, 0, 255}},
    {"yellow", {255, 255, 0}},
    {"cyan", {0, 255, 255}},
    {"magenta", {255, 0, 255}},
}};

// -1 marks a character that is no hex digit, as 0 is a valid value.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<BackgroundSpec> ParseBackground(std::string_view text) {
  std::string lower(text);
  // tolower is undefined for negative values other than EOF, which a plain char above 127 can be,
  // hence the cast.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "auto") return BackgroundSpec{true, {}};
  for (const NamedColor& named : kNamedColors) {
    if (lower == named.name) return BackgroundSpec{false, named.color};
  }
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  int channels[3] = {};
  for (int i = 0; i < 3; ++i) {
    const int high = HexDigit(text[1 + 2 * i]);
    const int low = HexDigit(text[2 + 2 * i]);
    if (high < 0 || low < 0) return std::nullopt;
    // "#1aF0c8" gives 1 * 16 + 10 = 26, then 240 and 200.
    channels[i] = high * 16 + low;
  }
  return BackgroundSpec{false,
                        {static_cast<std::uint8_t>(channels[0]),
                         static_cast<std::uint8_t>(channels[1]),
                         static_cast<std::uint8_t>(channels[2])}};
}

}  // namespace palvex
