#pragma once

#include <optional>
#include <vector>

#include "image/rgb_image.h"

namespace palvex::fit::palette_rules {

// The border's commonest colour counts as the background when it covers at least this share
// of the border.
inline constexpr double kBackgroundBorderShare = 0.5;
// A palette that keeps the picture's background exact is taken while its loss is at most this
// much above the best free palette's. Measured against icons drawn by hand (bench/fit): at
// 0.25 the mean error fell at every recipe and SSIM stayed within 0.001; at 2 colours it is
// what turns a pale tint behind a mid-tone into the figure on its own white.
inline constexpr double kBackgroundAllowance = 0.25;

// The colour the picture stands on: the commonest colour of its border pixels, when it covers
// at least kBackgroundBorderShare of them (an icon flattened onto its background has it all
// round; a photograph has none).
std::optional<Rgb8> PictureBackground(const RgbImage& image);

// The background, where `palette` shifted it (it has no entry of exactly that colour): a pale
// fill pulls the entry the background shares with it off white, and the whole ground of the
// picture changes colour for a slightly lower mean error. Such a palette gives way to one that
// keeps the background exact, within kBackgroundAllowance.
std::optional<Rgb8> ShiftedBackground(const std::optional<Rgb8>& background,
                                      const std::vector<Rgb8>& palette);

}  // namespace palvex::fit::palette_rules
