#pragma once

#include <string>
#include <vector>

#include "image/expected.h"
#include "image/rgb_image.h"

namespace palvex {

// The colours `--palette VALUE` names, in the order given:
// - a value that starts with '#' is a list, "#rrggbb" entries (hex digits in either case)
//   joined by commas and nothing else; a colour given twice is refused, since the order is the
//   meaning of each index on the device;
// - any other value is a PNG file whose distinct colours, in the order the rows first show
//   them (top to bottom, left to right), are the palette: fully transparent pixels are left
//   out, partly transparent ones refused, as no display shows them.
// 1 to 256 colours. The problem names the option when the value cannot be used, after the
// PNG reader's own line for a damaged file (libpng's own line came before, as it met it).
Expected<std::vector<Rgb8>> ReadPaletteOption(const std::string& value);

}  // namespace palvex
