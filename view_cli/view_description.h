#pragma once

#include <string>

#include "view_cli/view_input.h"

namespace palvex {

// What `palvex view` prints about an image, as UTF-8 lines:
//   Input: heart.dec, decimal IM0 text
//   Image: 8x8, 4 colors, 2 bits per pixel, 37 bytes (a command carries 85)
//   Palette: 0 #ffffff, 1 #e02020, 2 #ff9090, 3 #801010
// eight colours a line, a colour that no pixel uses marked "(unused)".
std::string ViewDescription(const std::wstring& name, const ViewedImage& viewed);

}  // namespace palvex
