#pragma once

#include "image/extent.h"
#include "image/rgb_image.h"

namespace palvex::fit {

// Resamples to any size, larger or smaller, in sRGB: an axis whose size divides exactly is
// area-averaged (exact integer rounding when both do), any other is filtered with Catmull-Rom
// (widened by the ratio when shrinking). Resize is this, never enlarging; the search also
// uses it to enlarge results for comparison at a common size.
RgbImage Resample(const RgbImage& image, Extent size);

}  // namespace palvex::fit
