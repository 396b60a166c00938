#include "fit/fixed_palette.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "fit/dither.h"
#include "fit/make_indexed.h"
#include "fit/oklab.h"

namespace palvex::fit {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Trying every subset costs (subsets x colours x subset size) distance lookups; up to this
// many it takes a few milliseconds and is exact, beyond it the greedy search takes over.
constexpr double kExactSearchWork = 4e6;
// Rounds of exchanges at most: bounds the time; it stops sooner once no exchange helps.
constexpr int kExchangeRounds = 50;
// An exchange must gain more than rounding noise, so that the search never cycles.
constexpr double kMeaningfulGain = 1e-12;

// Each colour's weighted distance to each palette entry, colour-major.
class DistanceTable {
 public:
  DistanceTable(const std::vector<WeightedColor>& colors, const std::vector<Rgb8>& palette)
      : entries_(palette.size()), table_(colors.size() * palette.size()) {
    std::vector<Lab> labs;
    for (Rgb8 c : palette) labs.push_back(ToOklab(c));
    for (std::size_t i = 0; i < colors.size(); ++i) {
      const Lab lab = ToOklab(colors[i].rgb);
      for (std::size_t j = 0; j < entries_; ++j) {
        table_[i * entries_ + j] = colors[i].weight * Distance(lab, labs[j]);
      }
    }
  }

  std::size_t colors() const { return entries_ == 0 ? 0 : table_.size() / entries_; }
  double At(std::size_t color, std::size_t entry) const { return table_[color * entries_ + entry]; }

  // The total for a subset: each colour served by its nearest chosen entry.
  double Cost(const std::vector<std::size_t>& chosen) const {
    double total = 0;
    for (std::size_t i = 0; i < colors(); ++i) {
      double best = kInfinity;
      for (std::size_t j : chosen) best = std::min(best, At(i, j));
      total += best;
    }
    return total;
  }

 private:
  std::size_t entries_;
  std::vector<double> table_;
};

// n choose k, or kInfinity once it passes `cap` (only compared with a bound).
double Subsets(std::size_t n, std::size_t k, double cap) {
  double count = 1;
  for (std::size_t i = 0; i < k; ++i) {
    count = count * double(n - i) / double(i + 1);
    if (count > cap) return kInfinity;
  }
  return count;
}

// Every subset of `count` entries, in lexicographic order: the first of equal totals wins.
std::vector<std::size_t> ExactSubset(const DistanceTable& table, std::size_t entries,
                                     std::size_t count) {
  std::vector<std::size_t> subset(count);
  for (std::size_t i = 0; i < count; ++i) subset[i] = i;
  std::vector<std::size_t> best = subset;
  double best_cost = kInfinity;
  while (true) {
    const double cost = table.Cost(subset);
    if (cost < best_cost) {
      best_cost = cost;
      best = subset;
    }
    // The next subset: raise the last position that can still rise, reset those after it.
    std::size_t i = count;
    while (i > 0 && subset[i - 1] == entries - count + i - 1) --i;
    if (i == 0) return best;
    ++subset[i - 1];
    for (std::size_t j = i; j < count; ++j) subset[j] = subset[j - 1] + 1;
  }
}

// Greedy additions, then single exchanges of a chosen entry for another until none helps.
std::vector<std::size_t> SearchedSubset(const DistanceTable& table, std::size_t entries,
                                        std::size_t count) {
  const std::size_t n = table.colors();
  std::vector<std::size_t> chosen;
  std::vector<bool> taken(entries, false);
  std::vector<double> nearest(n, kInfinity);  // each colour's distance to the chosen
  while (chosen.size() < count) {
    std::size_t best = entries;
    double best_cost = kInfinity;
    for (std::size_t j = 0; j < entries; ++j) {
      if (taken[j]) continue;
      double cost = 0;
      for (std::size_t i = 0; i < n; ++i) cost += std::min(nearest[i], table.At(i, j));
      if (cost < best_cost) {
        best_cost = cost;
        best = j;
      }
    }
    chosen.push_back(best);
    taken[best] = true;
    for (std::size_t i = 0; i < n; ++i) nearest[i] = std::min(nearest[i], table.At(i, best));
  }

  double cost = table.Cost(chosen);
  std::vector<double> others(n);  // each colour's distance to the chosen but one
  for (int round = 0; round < kExchangeRounds; ++round) {
    bool exchanged = false;
    for (std::size_t slot = 0; slot < count; ++slot) {
      for (std::size_t i = 0; i < n; ++i) {
        others[i] = kInfinity;
        for (std::size_t s = 0; s < count; ++s) {
          if (s != slot) others[i] = std::min(others[i], table.At(i, chosen[s]));
        }
      }
      std::size_t best = entries;
      double best_cost = cost - kMeaningfulGain;
      for (std::size_t j = 0; j < entries; ++j) {
        if (taken[j]) continue;
        double trial = 0;
        for (std::size_t i = 0; i < n && trial < best_cost; ++i) {
          trial += std::min(others[i], table.At(i, j));
        }
        if (trial < best_cost) {
          best_cost = trial;
          best = j;
        }
      }
      if (best == entries) continue;
      taken[chosen[slot]] = false;
      taken[best] = true;
      chosen[slot] = best;
      cost = best_cost;
      exchanged = true;
    }
    if (!exchanged) break;
  }
  std::sort(chosen.begin(), chosen.end());
  return chosen;
}

}  // namespace

int ColorLimit(const FitOptions& options) {
  return options.palette ? static_cast<int>(std::min<std::size_t>(options.palette->size(), 256))
                         : 256;
}

std::vector<std::size_t> ChooseSubset(const std::vector<WeightedColor>& colors,
                                      const std::vector<Rgb8>& palette, std::size_t count) {
  const std::size_t entries = palette.size();
  count = std::max<std::size_t>(1, std::min(count, entries));
  std::vector<std::size_t> all(entries);
  for (std::size_t j = 0; j < entries; ++j) all[j] = j;
  if (count >= entries) return all;
  const DistanceTable table(colors, palette);
  const double per_subset = double(colors.size()) * double(count);
  const double subsets = Subsets(entries, count, kExactSearchWork / std::max(1.0, per_subset));
  if (subsets * per_subset <= kExactSearchWork) return ExactSubset(table, entries, count);
  return SearchedSubset(table, entries, count);
}

IndexedImage QuantizeToPalette(const RgbImage& image, const std::vector<Rgb8>& palette, int colors,
                               Dither dither, bool keep_whole) {
  std::vector<std::size_t> chosen;
  if (keep_whole) {
    for (std::size_t j = 0; j < palette.size(); ++j) chosen.push_back(j);
  } else {
    chosen =
        ChooseSubset(CountColors(image), palette, static_cast<std::size_t>(std::max(1, colors)));
  }
  std::vector<Rgb8> offered;
  for (std::size_t j : chosen) offered.push_back(palette[j]);
  std::vector<std::int32_t> indices = MapPixels(image, offered, dither);

  // Kept whole, every entry stays marked used (as MakeIndexed marks them), so that the
  // encoders, which drop unused entries, keep it too; else the colours no pixel took go.
  if (keep_whole) return MakeIndexed(image.width, image.height, offered, std::move(indices));
  return MakeIndexedOfUsed(image.width, image.height, offered, std::move(indices));
}

}  // namespace palvex::fit
