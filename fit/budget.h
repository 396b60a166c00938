#pragma once

#include <cstdint>
#include <optional>

#include "fit/fit_image.h"

namespace palvex::fit {

// Bits an index takes in IM0 data for a palette of `colors` (1, 2, 4 or 8); 0 beyond 256.
int BitsFor(int colors);

// Bytes of IM0 data for `pixels` pixels in `colors` colours: header, palette, packed indices.
std::int64_t DataBytes(std::int64_t pixels, int colors);

// The largest size (most pixels) within `limit` whose aspect ratio is that of `limit` within
// a pixel and whose data in `colors` colours fits the budget; nullopt when not even 1x1 fits.
std::optional<Size> LargestSize(Size limit, int colors, std::int64_t budget);

// The most colours (at most 256) with which an image of `size` fits the budget; 0 for none.
int MostColors(Size size, std::int64_t budget);

}  // namespace palvex::fit
