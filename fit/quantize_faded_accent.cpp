/*
 * Both tests must hold: a colour of chroma 0.2 counts as faded when its nearest entry is at least
 * 0.1 away and has chroma under 0.1.
 */
#include "fit/quantize_faded_accent.h"

#include "fit/quantize_accent_hue.h"

namespace palvex::fit::palette_rules {

bool FadedIntoADullEntry(const Lab& colour, const Lab& nearest_entry) {
  return SquaredDistance(colour, nearest_entry) >= kAccentFadedLoss * kAccentFadedLoss &&
         SquaredChroma(nearest_entry) <
             kCarriedChromaShare * kCarriedChromaShare * SquaredChroma(colour);
}

}  // namespace palvex::fit::palette_rules
