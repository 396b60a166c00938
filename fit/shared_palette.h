#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fit/fit_types.h"

namespace palvex::fit {

// The size an input is fitted at when every result carries `colors` colours: the size the
// options give, else the largest the budget allows at the input's aspect ratio (its own size
// when that fits); nullopt when the budget holds none, or the size given is larger than the
// input.
std::optional<Extent> SharedFitSize(const RgbImage& input, int colors, const FitOptions& options);

// One palette of at most `colors` colours for several images together, each brought to the size
// it will be fitted at (SharedFitSize) as the fit brings it, and each counting equally
// whatever its number of pixels. The palette is the subset of candidate colours (each image's
// own best palette and the best palette for all of them at once) with the least mean OKLab
// error over the set, in order of how much of the set each colour serves, most first.
// Every input must have a SharedFitSize. A large set is bounded: the candidates come from 32
// images spread over it, and beyond 8,192 distinct colours in all, colours alike in all but
// their lowest bits are weighed together.
std::vector<Rgb8> SharedPalette(const std::vector<RgbImage>& inputs, int colors,
                                const FitOptions& options);

// The one palette of `palvex fit --shared-palette INPUT...`: every input, flattened and at
// working size, fitted with it (see WithSharedPalette) carries the same palette bytes.
// Its number of colours is --colors when given; else the count most inputs' own fits choose
// under the same options (a tie goes to the larger count, since a shared palette must cover
// more hues than any one input). Each input counts at the size it will be fitted at with that
// many colours (SharedFitSize). nullopt with `error` set (one line, without "Error... ")
// when the options cannot be met: no inputs, a --palette as well, an input that cannot be
// fitted, a --size larger than an input or too large for the colours.
// One input has nothing to share: the caller fits it alone, as without --shared-palette.
std::optional<std::vector<Rgb8>> ChooseSharedPalette(
    const std::vector<RgbImage>& flattened_inputs, const FitOptions& options,
    std::string& error);

// The options each input is fitted with: the shared palette, kept whole and in its order.
FitOptions WithSharedPalette(FitOptions options, std::vector<Rgb8> palette);


}  // namespace palvex::fit
