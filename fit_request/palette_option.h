#pragma once

#include <optional>
#include <string>
#include <vector>

#include "image/rgb_image.h"

namespace palvex {

// The colours `--palette VALUE` names, in the order given:
// - a value that starts with '#' is a list, "#rrggbb" entries (hex digits in either case)
//   joined by commas and nothing else; a colour given twice is refused, since the order is the
//   meaning of each index on the device;
// - any other value is a PNG file whose distinct colours, in the order the rows first show
//   them (top to bottom, left to right), are the palette: fully transparent pixels are left
//   out, partly transparent ones refused, as no display shows them.
// 1 to 256 colours. nullopt with `error` set (one line naming the option, without
// "Error... ") when the value cannot be used; a damaged PNG file has libpng's own line before.
std::optional<std::vector<Rgb8>> ReadPaletteOption(const std::string& value,
                                                        std::string& error);

}  // namespace palvex
