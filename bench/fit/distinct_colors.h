#pragma once

#include "image/rgb_image.h"

namespace bench {

// How many distinct colours an image shows.
int DistinctColors(const palvex::RgbImage& image);

}  // namespace bench
