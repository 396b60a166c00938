#pragma once

#include <cstdio>

#include "im0/text_format.h"
#include "image/indexed_image.h"

namespace palvex {

// Reads IM0 bytes from decimal or hexadecimal text leniently, as d2p and h2p always have: the
// header's fields are checked one by one (the first that no image could have gets its
// "Error... " line and false); the palette and pixels then take what the text holds, missing
// values read as 0 and extra ones ignored. `image` is reset by the caller. False, silently,
// for a format other than decimal or hexadecimal.
bool ReadLenientIm0Text(std::FILE* file, TextFormat format, IndexedImage& image);

}  // namespace palvex
