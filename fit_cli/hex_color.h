#pragma once

#include <string>

#include "fit/rgb_image.h"

namespace palvex {

// "#rrggbb", lower case: how fit's report, its report for programs and its errors write a
// colour.
std::string HexColor(fit::Rgb8 color);

}  // namespace palvex
