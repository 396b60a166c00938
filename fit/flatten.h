#pragma once

#include "image/rgb_image.h"
#include "image/rgba_image.h"

namespace palvex::fit {

// Flattens straight alpha onto an opaque background, in sRGB as icons are drawn.
RgbImage Flatten(const RgbaImage& image, Rgb8 background);

}  // namespace palvex::fit
