#pragma once

#include "image/indexed_image.h"

namespace palvex {

// The image enlarged `scale` times in each direction, each pixel a square of its colour
// (nearest neighbour); the palette and its order stay, so that the colours are exact.
IndexedImage EnlargedImage(const IndexedImage& image, int scale);

}  // namespace palvex
