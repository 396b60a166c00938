#pragma once

#include <string>

#include "image/rgb_image.h"

namespace palvex {

// "#rrggbb", lower case: how fit's report, its report for programs and its errors write a
// colour.
std::string HexColor(Rgb8 color);

}  // namespace palvex
