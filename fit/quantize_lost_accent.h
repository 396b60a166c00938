#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "fit/oklab.h"
#include "fit/quantize_colors.h"
#include "image/rgb_image.h"

namespace palvex::fit::palette_rules {

// A small feature in a strong colour of its own (a red nose on a grey figure, a green plus, a
// door, a padlock) barely moves the mean error when the palette merges it into a neighbour,
// yet it is often what the picture is recognised by. Such an accent keeps an entry, beside the
// exact background.

// Strong colours: of at least this OKLab chroma (a clear red, green, blue or yellow; greys and
// pale tints stay below).
inline constexpr double kAccentChroma = 0.1;
// A strong colour at least this far from its nearest entry has changed colour, not shade.
inline constexpr double kAccentLoss = 0.15;
// The lost colours within kAccentHueCosine of the heaviest one make an accent when together
// they cover at least this share of the picture (3 pixels of 16x16)...
inline constexpr double kAccentLeastShare = 0.01;
// ...and at most this share: more is no small feature, and the mean error already weighs it.
inline constexpr double kAccentMostShare = 0.2;
// Palettes of at least this many colours keep a lost accent: at 2 the figure and its ground
// come first.
inline constexpr std::size_t kAccentFromColors = 3;
// A palette that keeps the lost accent is taken while its loss is at most this much above the
// best free palette's. Measured against icons drawn by hand (bench/fit): the palettes that keep
// the accents the designers kept (a door, a padlock, a display, a mascot's nose) had 1.0 to 1.6
// times the best free palette's loss; any allowance from 0.6 to 1.0 keeps the same ones.
inline constexpr double kAccentAllowance = 0.75;

// Whether a strong colour is lost to a far entry: its nearest entry is kAccentLoss or more
// away, a clear change of colour.
bool LostToAFarEntry(const Lab& colour, const Lab& nearest_entry);

// The accent `palette` lost, if any: the strong colours, never the `background`, that are lost
// to a far entry (LostToAFarEntry) or faded into a dull one (FadedIntoADullEntry) and whose hue
// no entry carries (CarriesHue); of them, those within kAccentHueCosine of the one that weighs
// most (pixels x distance), averaged, when they cover kAccentLeastShare to kAccentMostShare of
// the picture.
std::optional<Lab> LostAccent(const std::vector<ImageColor>& colors,
                              const std::vector<Rgb8>& palette,
                              const std::optional<Rgb8>& background);

}  // namespace palvex::fit::palette_rules
