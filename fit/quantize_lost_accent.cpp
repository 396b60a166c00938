/*
 * Looks for one strong colour that a palette fails to show. A first pass collects the lost colours
 * with their distances, the heaviest of them sets the hue, and a second pass averages those that
 * share it, weighted by pixels.
 */
#include "fit/quantize_lost_accent.h"

#include <cmath>
#include <limits>
#include <utility>

#include "fit/quantize_accent_hue.h"
#include "fit/quantize_faded_accent.h"

namespace palvex::fit::palette_rules {

bool LostToAFarEntry(const Lab& colour, const Lab& nearest_entry) {
  return SquaredDistance(colour, nearest_entry) >= kAccentLoss * kAccentLoss;
}

std::optional<Lab> LostAccent(const std::vector<ImageColor>& colors,
                              const std::vector<Rgb8>& palette,
                              const std::optional<Rgb8>& background) {
  std::vector<Lab> entries;
  for (const Rgb8 c : palette) entries.push_back(ToOklab(c));
  double pixels = 0;
  std::vector<std::pair<const ImageColor*, double>> lost;  // a colour, its distance to its entry
  for (const ImageColor& p : colors) {
    // Added before any colour is skipped, so the shares below are of the whole picture.
    pixels += p.weight;
    if (SquaredChroma(p.lab) < kAccentChroma * kAccentChroma) continue;
    // The background has its own rule, which keeps it exact.
    if (background && p.rgb == *background) continue;
    double nearest = std::numeric_limits<double>::infinity();
    const Lab* nearest_entry = nullptr;
    for (const Lab& e : entries) {
      const double distance = SquaredDistance(p.lab, e);
      if (distance < nearest) nearest = distance, nearest_entry = &e;
    }
    // With an empty palette the null test comes first and keeps the pointer from being read.
    const bool gone = nearest_entry == nullptr || LostToAFarEntry(p.lab, *nearest_entry) ||
                      FadedIntoADullEntry(p.lab, *nearest_entry);
    if (gone && !CarriesHue(entries, p.lab)) lost.push_back({&p, std::sqrt(nearest)});
  }
  const ImageColor* heaviest = nullptr;
  double most = 0;
  for (const auto& [p, distance] : lost) {
    if (p->weight * distance > most) most = p->weight * distance, heaviest = p;
  }
  if (heaviest == nullptr) return std::nullopt;
  Lab sum;
  double weight = 0;
  for (const auto& [p, distance] : lost) {
    // The heaviest colour matches its own hue and has pixels, so `weight` is above zero at the
    // division.
    if (!WithinHue(p->lab, heaviest->lab)) continue;
    sum.l += p->weight * p->lab.l;
    sum.a += p->weight * p->lab.a;
    sum.b += p->weight * p->lab.b;
    weight += p->weight;
  }
  // In a 16x16 picture the accent must cover 3 to 51 pixels.
  if (weight < kAccentLeastShare * pixels || weight > kAccentMostShare * pixels) {
    return std::nullopt;
  }
  return Lab{sum.l / weight, sum.a / weight, sum.b / weight};
}

}  // namespace palvex::fit::palette_rules
