#pragma once

#include <cstdint>
#include <vector>

#include "image/rgb_image.h"
#include "image/indexed_image.h"

namespace palvex::fit {

// An indexed image from a palette of at most 256 colours, every one of them used, and one
// index a pixel: bit_num set as IM0 needs, ready for EncodeIm0 and WritePng.
IndexedImage MakeIndexed(std::int32_t width, std::int32_t height, const std::vector<Rgb8>& palette,
                         std::vector<std::int32_t> indices);

// As MakeIndexed, without the palette's entries that no index takes; the rest keep their order.
IndexedImage MakeIndexedOfUsed(std::int32_t width, std::int32_t height,
                               const std::vector<Rgb8>& palette,
                               std::vector<std::int32_t> indices);

}  // namespace palvex::fit
