#pragma once

#include <optional>
#include <string>

#include "image/indexed_image.h"
#include "im0/text_format.h"

namespace palvex {

// The whole text that p2d, p2h, p2c and `palvex fit` write for `image`: its IM0 data (see
// EncodeIm0, which compacts the palette) in `format`, a command file stamped with the local
// time now. Nullopt when the image cannot be encoded.
std::optional<std::string> Im0TextOf(IndexedImage& image, TextFormat format);

}  // namespace palvex
