#include "fit/quantize.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "fit/oklab.h"
#include "fit/quantize_colors.h"
#include "fit/quantize_exact_background.h"
#include "fit/quantize_lost_accent.h"
#include "fit/quantize_ranking.h"
#include "fit/quantize_search.h"

namespace palvex::fit {

// The palette search (quantize_search) finds the best palette for each objective, the ranking
// (quantize_ranking) takes the one that looks closest, and the rules (palette_rules) give way
// to a palette that keeps a colour the picture needs exact or present.
IndexedImage Quantize(const RgbImage& image, int colors, Dither dither) {
  const std::vector<ImageColor> distinct = DistinctColors(image);
  const std::size_t k = static_cast<std::size_t>(std::max(1, colors));
  // Few enough colours: all of them, exactly.
  if (distinct.size() <= k) {
    return MapInFirstUseOrder(image, ChoosePalette(distinct, k, {}), dither);
  }
  RankedPalette best = ClosestPalette(image, CandidatePalettes(distinct, k), dither);
  const std::optional<Rgb8> background = palette_rules::PictureBackground(image);
  // A small feature of its own strong colour that the best palette lost keeps an entry, beside
  // the exact background (whether or not the best palette had it: the free entries must not
  // give it up for the accent), taken while it looks at most kAccentAllowance worse.
  if (k >= palette_rules::kAccentFromColors) {
    if (const std::optional<Lab> accent =
            palette_rules::LostAccent(distinct, best.palette, background)) {
      std::vector<Lab> with_accent;
      if (background) with_accent.push_back(ToOklab(*background));
      with_accent.push_back(*accent);
      auto [mapped, loss] = BestKeeping(image, distinct, k, with_accent, dither);
      if (loss <= best.loss * (1 + palette_rules::kAccentAllowance)) return std::move(mapped);
    }
  }
  // Else the background alone, where the best palette shifted it, taken while it looks nearly
  // as close.
  if (const std::optional<Rgb8> shifted = palette_rules::ShiftedBackground(background,
                                                                           best.palette)) {
    auto [mapped, loss] = BestKeeping(image, distinct, k, {ToOklab(*shifted)}, dither);
    if (loss <= best.loss * (1 + palette_rules::kBackgroundAllowance)) return std::move(mapped);
  }
  return std::move(best.image);
}

}  // namespace palvex::fit
