#pragma once

#include "image/indexed_image.h"
#include "image/rgb_image.h"

namespace palvex {

// The colours an indexed image shows, pixel by pixel. An index outside the palette shows
// black.
RgbImage ExpandIndexed(const IndexedImage& image);

}  // namespace palvex
