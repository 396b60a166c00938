#pragma once

#include <optional>
#include <vector>

#include "image/extent.h"
#include "fit/fit_types.h"
#include "image/rgb_image.h"

namespace palvex::fit {

// The most lines of `length` pixels that DropLines removes rather than resampling.
inline int LinesDroppable(int length) { return length / 8; }

// An image shrunk by a few lines, and for each line of the original, the line of the result
// that stands for it.
struct Dropped {
  RgbImage image;
  std::vector<int> rows, cols;
};

// Shrinks by a few lines (at most LinesDroppable along each axis) by removing, one at a time,
// the row or column most like its neighbour: 24 pixels to 23 then keeps every other pixel
// exact, where any resampling would soften every edge of the drawing. nullopt for a larger cut.
std::optional<Dropped> DropLines(const RgbImage& image, Extent size);

// How a shrunk image stands for the original: resampled, or, line by line, for each row and
// column of the original the row or column of the result shown there (-1: the plain margin).
struct Placement {
  bool resampled = true;
  std::vector<int> rows, cols;
};

// What the fit shows at `size`: a few lines dropped when that is enough (DropLines), else the
// margin cut away when that is enough (CropMargin), else the image shrunk as `downscale` says
// (DetailDownscale, or Resize's plain average).
RgbImage Shrink(const RgbImage& image, Extent size, Placement* placement = nullptr,
                Downscale downscale = Downscale::kDetail);

// A shrunk image put back on the original's grid (each row and column where its placement
// says), then resampled to `frame`: how it compares with the original at one size.
RgbImage ShowInFrame(const RgbImage& shrunk, const Placement& placement, const RgbImage& original,
                     Extent frame);

}  // namespace palvex::fit
