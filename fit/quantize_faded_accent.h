#pragma once

#include "fit/oklab.h"

namespace palvex::fit::palette_rules {

// A strong colour at least this far from its nearest entry...
inline constexpr double kAccentFadedLoss = 0.1;

// ...is lost when that entry is dull: under kCarriedChromaShare of the colour's chroma. Merged
// into a grey or a dull mean with others (a yellow moon into a grey-blue, an orange pie into a
// grey-brown), the colour is gone though no entry is far from it; measured against icons drawn
// by hand (bench/fit), keeping such colours gives them as the designers do at a lower mean
// error.
bool FadedIntoADullEntry(const Lab& colour, const Lab& nearest_entry);

}  // namespace palvex::fit::palette_rules
