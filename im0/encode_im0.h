#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "image/indexed_image.h"

namespace palvex {

// IM0 data: "IM0", total size, image address (first pixel byte), width, height, bits per
// index, colour count (one byte each), the palette as R G B bytes, then the indices packed
// most significant bits first, running on across rows.
using Im0Data = std::vector<std::uint8_t>;

// Compacts the image's palette (ReducePalette) and builds its IM0 data. Fails without a
// message for an image without pixels or colours, and with one for an image that IM0 cannot
// describe (wider or taller than 255 pixels); neither failure changes the image.
std::optional<Im0Data> EncodeIm0(IndexedImage& image);

}  // namespace palvex
