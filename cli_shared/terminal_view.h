#pragma once

#include <string>

#include "image/rgb_image.h"

namespace palvex {

// The image as terminal text: one line for every two pixel rows, each cell an upper half
// block (U+2580) in the top pixel's colour on the bottom pixel's, as 24-bit escape codes.
// Every line resets the colours before its line break. UTF-8 bytes. Drawn by fit --show
// and palvex view.
std::string TerminalView(const RgbImage& image);

}  // namespace palvex
