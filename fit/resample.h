#pragma once

#include "image/extent.h"
#include "image/rgb_image.h"

namespace palvex::fit {

// Resamples to any size, larger or smaller, in sRGB: an axis whose size divides exactly is
// area-averaged (exact integer rounding when both do), any other is filtered with Catmull-Rom
// (widened by the ratio when shrinking). Resize is this, never enlarging; the search also
// uses it to enlarge results for comparison at a common size.
RgbImage Resample(const RgbImage& image, Extent size);

// Shrinks (never enlarges) to the given size with the filter that suits icons.
RgbImage Resize(const RgbImage& image, Extent size);

// Shrinks as designers draw small icons: each pixel is the area average of the source it
// covers, moved part of the way towards the darkest sample there, so that thin dark outlines
// and 1-pixel lines stay dark instead of fading into their surroundings. A flat area keeps its
// colour exactly. An axis that does not shrink: Resample.
RgbImage DetailDownscale(const RgbImage& image, Extent size);

}  // namespace palvex::fit
