#pragma once

#include <png.h>

namespace palvex {

// libpng's read or write structure with its info structure, both with libpng's default error
// and warning handlers. False, after an "Error... " line naming the call that failed, when
// either cannot be made; nothing is then left to destroy.
bool CreateReadStructs(png_structp& png, png_infop& info);
bool CreateWriteStructs(png_structp& png, png_infop& info);

// False, after an "Error... Image size ..." line, when a header claims more pixels than
// palvex reads. Checked before anything is sized by the header: a file of a few bytes can
// claim billions of pixels.
bool WithinPixelLimit(png_uint_32 width, png_uint_32 height);

}  // namespace palvex
