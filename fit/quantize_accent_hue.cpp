/*
 * Compares hues by dot product and squared chroma, so no angle is ever computed.
 */
#include "fit/quantize_accent_hue.h"

namespace palvex::fit::palette_rules {

bool WithinHue(const Lab& a, const Lab& b) {
  // cos(turn) = along / (|a| |b|) >= kAccentHueCosine, squared (along is positive).
  const double along = a.a * b.a + a.b * b.b;
  // Squaring drops the sign, so without the first test opposite hues would match; a grey gives 0
  // and fails it.
  return along > 0 &&
         along * along >= kAccentHueCosine * kAccentHueCosine * SquaredChroma(a) * SquaredChroma(b);
}

bool CarriesHue(const std::vector<Lab>& entries, const Lab& colour) {
  for (const Lab& e : entries) {
    if (SquaredChroma(e) >= kCarriedChromaShare * kCarriedChromaShare * SquaredChroma(colour) &&
        WithinHue(e, colour)) {
      return true;
    }
  }
  return false;
}

}  // namespace palvex::fit::palette_rules
