#pragma once

#include <vector>

#include "fit/oklab.h"

namespace palvex::fit::palette_rules {

// What the accent rules ask of colours' hues, in the OKLab a-b plane. Chroma and hue are
// compared squared, without a square root or hypot, so that every platform's arithmetic gives
// the same answer at a threshold.

// Two hues are one within about 30 degrees: a turn whose cosine is at least this (cos 0.5 rad).
inline constexpr double kAccentHueCosine = 0.8776;
// An entry keeps a colour's hue at this share of the colour's chroma or more; under it, the
// colour is faded into a dull entry.
inline constexpr double kCarriedChromaShare = 0.5;

inline double SquaredChroma(const Lab& c) { return c.a * c.a + c.b * c.b; }

// Whether the hues of `a` and `b` are within kAccentHueCosine of each other (greys have no hue
// and are within none).
bool WithinHue(const Lab& a, const Lab& b);

// Whether an entry has `colour`'s hue at kCarriedChromaShare of its chroma or more: a lighter or
// darker shade of a colour the palette keeps (a face's pale highlight beside its orange) is not
// lost, and taking an entry for it would spend one on a colour the picture already shows.
bool CarriesHue(const std::vector<Lab>& entries, const Lab& colour);

}  // namespace palvex::fit::palette_rules
