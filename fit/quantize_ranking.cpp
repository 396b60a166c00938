#include "fit/quantize_ranking.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "fit/dither.h"
#include "fit/make_indexed.h"
#include "fit/quality.h"
#include "fit/quantize_search.h"
#include "image/expand_indexed.h"

namespace palvex::fit {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A pixel past the tail's start counts 1 + kTailWeight times: the mean error plus 0.2 times the
// mean over the worst 2% of pixels (0.2 / 0.02 = 10).
constexpr double kTailWeight = 10;
// How much the mean over the worst 2% of pixels (x100) weighs, beside CombinedLoss, when the
// finished palettes are compared: 0.2 points of it count as much as 1 point of mean error.
constexpr double kWorstPixelsWeight = 0.2 * kOklabErrorWeight;

}  // namespace

std::pair<double, double> TailOf(const std::vector<ImageColor>& colors,
                                 const std::vector<Rgb8>& palette) {
  std::vector<Lab> entries;
  for (const Rgb8 c : palette) entries.push_back(ToOklab(c));
  std::vector<std::pair<double, double>> served;  // distance, pixels
  double pixels = 0;
  for (const ImageColor& p : colors) {
    double best = kInfinity;
    for (const Lab& e : entries) best = std::min(best, SquaredDistance(p.lab, e));
    served.push_back({std::sqrt(best), p.weight});
    pixels += p.weight;
  }
  std::sort(served.begin(), served.end(), std::greater<>());
  const double worst_pixels = (1 - kTailFraction) * pixels;
  double counted = 0, sum = 0, start = 0;
  for (const auto& [distance, weight] : served) {
    const double taken = std::min(weight, worst_pixels - counted);
    if (taken <= 0) break;
    counted += taken;
    sum += taken * distance;
    start = distance;
  }
  return {start, sum / worst_pixels};
}

IndexedImage MapInFirstUseOrder(const RgbImage& image, const std::vector<Rgb8>& chosen,
                                Dither dither) {
  std::vector<std::int32_t> indices = MapPixels(image, chosen, dither);
  std::vector<std::int32_t> renumber(chosen.size(), -1);
  std::vector<Rgb8> palette;
  for (std::int32_t& j : indices) {
    if (renumber[j] < 0) {
      renumber[j] = static_cast<std::int32_t>(palette.size());
      palette.push_back(chosen[j]);
    }
    j = renumber[j];
  }
  return MakeIndexed(image.width, image.height, palette, std::move(indices));
}

double Loss(const RgbImage& image, const IndexedImage& mapped) {
  const RgbImage shown = ExpandIndexed(mapped);
  return CombinedLoss(MeanOklabError(image, shown), LumaSsim(image, shown)) +
         kWorstPixelsWeight * WorstPixelsOklabError(image, shown);
}

std::vector<std::vector<Rgb8>> CandidatePalettes(const std::vector<ImageColor>& colors,
                                                 std::size_t k) {
  // Where the worst pixels start is not known before the palette is: it is tried where the
  // mean error's palette leaves it, and at half the worst pixels' mean there, which also
  // reaches a feature smaller than the worst 2% that that palette lost whole (its start is
  // then 0).
  const std::vector<Rgb8> mean_palette = ChoosePalette(colors, k, {});
  const auto [tail_start, worst_mean] = TailOf(colors, mean_palette);
  return {mean_palette, ChoosePalette(colors, k, {2, 0, 0}),
          ChoosePalette(colors, k, {1, tail_start, kTailWeight}),
          ChoosePalette(colors, k, {1, worst_mean / 2, kTailWeight})};
}

RankedPalette ClosestPalette(const RgbImage& image,
                             const std::vector<std::vector<Rgb8>>& candidates, Dither dither) {
  RankedPalette best{{}, {}, kInfinity};
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    if (std::find(candidates.begin(), candidates.begin() + c, candidates[c]) !=
        candidates.begin() + c) {
      continue;  // the same palette again: the same result
    }
    IndexedImage mapped = MapInFirstUseOrder(image, candidates[c], dither);
    const double loss = Loss(image, mapped);
    if (loss < best.loss) best = {candidates[c], std::move(mapped), loss};
  }
  return best;
}

std::pair<IndexedImage, double> BestKeeping(const RgbImage& image,
                                            const std::vector<ImageColor>& colors, std::size_t k,
                                            const std::vector<Lab>& kept, Dither dither) {
  IndexedImage best;
  double best_loss = kInfinity;
  for (const PaletteObjective& objective : {PaletteObjective{}, PaletteObjective{2, 0, 0}}) {
    IndexedImage mapped =
        MapInFirstUseOrder(image, ChoosePalette(colors, k, objective, kept), dither);
    const double loss = Loss(image, mapped);
    if (loss < best_loss) {
      best_loss = loss;
      best = std::move(mapped);
    }
  }
  return {std::move(best), best_loss};
}

}  // namespace palvex::fit
