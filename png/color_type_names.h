#pragma once

#include <cstdint>
#include <string_view>

namespace palvex {

// How palvex names the colour type of a PNG's header, in each place it says it: the report
// of a fit ("RGBA 8-bit"), the report for programs ("rgba"), and the sentences of `view`
// ("a grey and alpha PNG"). One row per type the format defines.
struct ColorTypeNames {
  std::uint8_t color_type;
  std::string_view report;
  std::string_view json;
  std::string_view prose;
};

inline constexpr ColorTypeNames kColorTypeNames[] = {
    {0, "grey", "grey", "grey"},
    {2, "RGB", "rgb", "RGB"},
    {3, "palette", "palette", "palette"},
    {4, "grey+alpha", "grey_alpha", "grey and alpha"},
    {6, "RGBA", "rgba", "RGBA"},
};

// The row of `color_type`, or nullptr for a value the format does not define.
constexpr const ColorTypeNames* NamesOfColorType(std::uint8_t color_type) {
  for (const ColorTypeNames& names : kColorTypeNames) {
    if (names.color_type == color_type) return &names;
  }
  return nullptr;
}

}  // namespace palvex
