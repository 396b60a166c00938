#pragma once

#include <png.h>

#include "image/expected.h"

namespace palvex {

// libpng's read or write structure with its info structure, both with palvex's handlers for
// libpng's own lines (see png_setup.cpp). The problem names the call that failed when either
// cannot be made; nothing is then left to destroy.
Expected<void> CreateReadStructs(png_structp& png, png_infop& info);
Expected<void> CreateWriteStructs(png_structp& png, png_infop& info);

// "Image size WxH is larger than N pixels" when a header claims more pixels than palvex
// reads. Checked before anything is sized by the header: a file of a few bytes can claim
// billions of pixels.
Expected<void> WithinPixelLimit(png_uint_32 width, png_uint_32 height);

}  // namespace palvex
