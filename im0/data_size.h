#pragma once

#include <cstdint>

#include "image/indexed_image.h"

namespace palvex {

// Bytes of IM0 data for the image as it stands: header, palette and packed indices. Taken in
// 64 bits, so that it stays true for every image size palvex reads.
std::int64_t DataSize(const IndexedImage& image);

}  // namespace palvex
