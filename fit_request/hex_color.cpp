/*
 * Prints each channel as two zero-padded hex digits.
 */
#include "fit_request/hex_color.h"

#include <cstdio>

namespace palvex {

std::string HexColor(Rgb8 color) {
  // Seven characters and the NUL.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", color.r, color.g, color.b);
  return text;
}

}  // namespace palvex
