#pragma once

#include <cstdint>
#include <optional>

#include "image/extent.h"
#include "image/rgb_image.h"
#include "image/rgba_image.h"
#include "fit/transform.h"

namespace palvex::fit {

// The part of a picture `--trim` keeps: designers who redraw a large icon small fill the small
// canvas with the drawing, so its empty margin is cut before the picture is shrunk.
struct MarginCut {
  std::int32_t x = 0;  // where the kept box starts in the picture
  std::int32_t y = 0;
  Extent size;
};

// The smallest box holding every pixel of the drawing, grown to the picture's own aspect ratio
// (a square icon stays square, so that the icons of a set keep one size) and to at least
// `least` (the size the result must have, so that the fit never enlarges), centred on the
// drawing as far as the picture allows, never larger than it. Empty pixels are the invisible
// ones (under 1% opaque) of a picture with any transparency; of an opaque picture, those of
// the plain margin colour, the colour of all four corners (none when the corners differ).
// nullopt when nothing would be cut: no margin, or nothing but margin.
std::optional<MarginCut> FindMarginCut(const RgbaImage& image, Extent least);
std::optional<MarginCut> FindMarginCut(const RgbImage& image, Extent least);

// The box `cut` of `image`, which holds it.
RgbImage CutOut(const RgbImage& image, const MarginCut& cut);

// The same box in the picture after `transform`, `picture` being its size before: cutting it
// out of the transformed picture gives the transformed cut, pixel for pixel. The cut is found
// where transparency still shows what is empty, and made after the picture is transformed.
MarginCut TransformedCut(const MarginCut& cut, Extent picture, const Transform& transform);

}  // namespace palvex::fit
