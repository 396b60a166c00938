#pragma once

#include "fit/rgb_image.h"
#include "image/indexed_image.h"

namespace palvex {

// The colours an indexed image shows, pixel by pixel. An index outside the palette shows
// black.
fit::RgbImage ExpandIndexed(const IndexedImage& image);

}  // namespace palvex
