#pragma once

#include "image/indexed_image.h"

namespace palvex {

// Drops the palette entries that no pixel uses, renumbers the rest and the pixels in their
// order, and chooses the smallest IM0 depth for what remains. Returns false, after printing
// "Error... Too many colors", when more than 256 colours remain; bit_num is then unchanged.
bool ReducePalette(IndexedImage& image);

}  // namespace palvex
