#pragma once

#include <cstdint>
#include <optional>

#include "image/extent.h"
#include "image/rgb_image.h"
#include "im0/layout.h"

namespace palvex::fit {

using im0::DataBytes;

// The largest size (most pixels) within `limit` and IM0's 255 pixels a side whose aspect ratio
// is that of `limit` within a pixel and whose data in `colors` colours fits the budget; nullopt
// when not even 1x1 fits.
std::optional<Extent> LargestSize(Extent limit, int colors, std::int64_t budget);

// The most colours (at most 256) with which an image of `size` fits the budget; 0 for none.
int MostColors(Extent size, std::int64_t budget);

}  // namespace palvex::fit
