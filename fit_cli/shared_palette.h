#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fit/fit_image.h"
#include "fit/rgb_image.h"

namespace palvex {

// The one palette of `palvex fit --shared-palette INPUT...`: every input, flattened and at
// working size, fitted with it (see WithSharedPalette) carries the same palette bytes.
// Its number of colours is --colors when given; else the count most inputs' own fits choose
// under the same options (a tie goes to the larger count, since a shared palette must cover
// more hues than any one input). Each input counts at the size it will be fitted at with that
// many colours (fit::SharedFitSize). nullopt with `error` set (one line, without "Error... ")
// when the options cannot be met: no inputs, a --palette as well, an input that cannot be
// fitted, a --size larger than an input or too large for the colours.
// One input has nothing to share: the caller fits it alone, as without --shared-palette.
std::optional<std::vector<fit::Rgb8>> ChooseSharedPalette(
    const std::vector<fit::RgbImage>& flattened_inputs, const fit::FitOptions& options,
    std::string& error);

// The options each input is fitted with: the shared palette, kept whole and in its order.
fit::FitOptions WithSharedPalette(fit::FitOptions options, std::vector<fit::Rgb8> palette);

}  // namespace palvex
