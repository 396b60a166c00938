#pragma once

#include "image/rgb_image.h"

namespace palvex::fit {

// A colour in OKLab: L from 0 (black) to 1 (white); a and b about -0.4 to 0.4. Distances in
// this space follow how different two colours look, which is what the quantizer minimises
// and what the colour error measures.
struct Lab {
  double l = 0;
  double a = 0;
  double b = 0;
};

Lab ToOklab(Rgb8 color);
// The nearest sRGB bytes (clamped to the gamut, rounded) for a colour in OKLab.
Rgb8 ToSrgb(const Lab& color);

inline double SquaredDistance(const Lab& x, const Lab& y) {
  const double dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
  return dl * dl + da * da + db * db;
}
double Distance(const Lab& x, const Lab& y);

}  // namespace palvex::fit
