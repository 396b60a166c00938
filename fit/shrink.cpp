/*
 * Reaches the wanted size by the gentlest means that works, and records how the result lies over
 * the original so that the two can be compared later. Shrink fills the Placement; ShowInFrame
 * reads it and needs the same original, because the line maps hold one entry per original row and
 * column.
 */
#include "fit/shrink.h"

#include "fit/crop.h"
#include "fit/resample.h"

namespace palvex::fit {
namespace {

// Maps `length` original lines onto a window of `kept` lines: length 5, offset 1, kept 3 gives -1,
// 0, 1, 2, -1.
std::vector<int> Shifted(int length, int offset, int kept) {
  std::vector<int> out(length);
  for (int i = 0; i < length; ++i) out[i] = (i >= offset && i < offset + kept) ? i - offset : -1;
  return out;
}

}  // namespace

RgbImage Shrink(const RgbImage& image, Extent size, Placement* placement, Downscale downscale) {
  if (std::optional<Dropped> dropped = DropLines(image, size)) {
    if (placement) *placement = {false, std::move(dropped->rows), std::move(dropped->cols)};
    return std::move(dropped->image);
  }
  if (std::optional<Crop> cut = CropMargin(image, size)) {
    if (placement) {
      *placement = {false, Shifted(image.height, cut->y, size.height),
                    Shifted(image.width, cut->x, size.width)};
    }
    return std::move(cut->image);
  }
  if (placement) *placement = {};
  if (downscale == Downscale::kDetail) return DetailDownscale(image, size);
  return Resize(image, size);
}

RgbImage ShowInFrame(const RgbImage& shrunk, const Placement& placement, const RgbImage& original,
                     Extent frame) {
  // Must come before the loop: a placement reset by Shrink has empty maps, which the loop would
  // index.
  if (placement.resampled) return Resample(shrunk, frame);
  RgbImage canvas{original.width, original.height, {}};
  canvas.rgb.reserve(original.rgb.size());
  const Rgb8 margin = original.At(0, 0);
  for (int y = 0; y < original.height; ++y) {
    for (int x = 0; x < original.width; ++x) {
      const int r = placement.rows[y], c = placement.cols[x];
      const Rgb8 p = r < 0 || c < 0 ? margin : shrunk.At(c, r);
      canvas.rgb.insert(canvas.rgb.end(), {p.r, p.g, p.b});
    }
  }
  return Resample(canvas, frame);
}

}  // namespace palvex::fit
