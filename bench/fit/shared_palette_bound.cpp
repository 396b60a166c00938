#include "shared_palette_bound.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <set>

#include "fit/color_count.h"
#include "fit/oklab.h"

namespace bench {
namespace {

using palvex::fit::Lab;
using palvex::Rgb8;
using palvex::RgbImage;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A step must gain more than rounding noise, so that no search cycles.
constexpr double kGain = 1e-9;
constexpr int kLloydRounds = 100;
constexpr int kWeiszfeldSteps = 4;
constexpr int kExchangeRounds = 60;

std::uint32_t Pack(Rgb8 c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

// One colour of the set: each image's pixels weigh 100 / (its pixels x images), so that the
// weighted sum of distances is SharedPaletteError.
struct Pooled {
  Rgb8 rgb;
  Lab lab;
  double weight = 0;
};

std::vector<Pooled> Pool(const std::vector<RgbImage>& fitted) {
  std::map<std::uint32_t, double> weights;
  for (const RgbImage& image : fitted) {
    const double pixels = double(image.width) * double(image.height);
    for (const palvex::fit::WeightedColor& c : palvex::fit::CountColors(image)) {
      weights[Pack(c.rgb)] += 100 * c.weight / (pixels * double(fitted.size()));
    }
  }
  std::vector<Pooled> pool;
  for (const auto& [packed, weight] : weights) {
    const Rgb8 rgb{std::uint8_t(packed >> 16), std::uint8_t(packed >> 8), std::uint8_t(packed)};
    pool.push_back({rgb, palvex::fit::ToOklab(rgb), weight});
  }
  return pool;
}

double Cost(const std::vector<Pooled>& pool, const std::vector<Lab>& palette) {
  double total = 0;
  for (const Pooled& p : pool) {
    double best = kInfinity;
    for (const Lab& c : palette) best = std::min(best, palvex::fit::Distance(p.lab, c));
    total += p.weight * best;
  }
  return total;
}

std::vector<Lab> Labs(const std::vector<Rgb8>& palette) {
  std::vector<Lab> labs;
  for (Rgb8 c : palette) labs.push_back(palvex::fit::ToOklab(c));
  return labs;
}

double Cost(const std::vector<Pooled>& pool, const std::vector<Rgb8>& palette) {
  return Cost(pool, Labs(palette));
}

// 53 random bits as a number in [0, 1): the same on every platform, unlike the distributions.
double Uniform(std::mt19937_64& random) { return double(random() >> 11) * 0x1p-53; }

// k-means++ over the pool: the first colour by weight, each next one by weight x distance to
// the nearest chosen raised to `power` (1 or 2, for variety among the restarts).
std::vector<Lab> Seeds(const std::vector<Pooled>& pool, std::size_t k, std::mt19937_64& random,
                       int power) {
  std::vector<Lab> seeds;
  std::vector<double> nearest(pool.size(), kInfinity);
  while (seeds.size() < k) {
    std::vector<double> odds(pool.size());
    double total = 0;
    for (std::size_t i = 0; i < pool.size(); ++i) {
      const double d = seeds.empty() ? 1 : (power == 2 ? nearest[i] * nearest[i] : nearest[i]);
      odds[i] = pool[i].weight * d;
      total += odds[i];
    }
    if (total <= 0) break;
    double pick = Uniform(random) * total;
    std::size_t chosen = 0;
    while (chosen + 1 < pool.size() && pick >= odds[chosen]) pick -= odds[chosen++];
    seeds.push_back(pool[chosen].lab);
    for (std::size_t i = 0; i < pool.size(); ++i) {
      nearest[i] = std::min(nearest[i], palvex::fit::Distance(pool[i].lab, pool[chosen].lab));
    }
  }
  return seeds;
}

// Alternates assigning each colour to its nearest centre with Weiszfeld steps moving each
// centre toward the geometric median of its colours (the minimiser of the summed distance).
void Lloyd(const std::vector<Pooled>& pool, std::vector<Lab>& centres) {
  double cost = Cost(pool, centres);
  std::vector<std::size_t> owner(pool.size());
  for (int round = 0; round < kLloydRounds; ++round) {
    for (std::size_t i = 0; i < pool.size(); ++i) {
      double best = kInfinity;
      for (std::size_t j = 0; j < centres.size(); ++j) {
        const double d = palvex::fit::Distance(pool[i].lab, centres[j]);
        if (d < best) {
          best = d;
          owner[i] = j;
        }
      }
    }
    std::vector<Lab> moved = centres;
    for (int step = 0; step < kWeiszfeldSteps; ++step) {
      std::vector<double> sl(centres.size(), 0), sa(centres.size(), 0), sb(centres.size(), 0),
          sw(centres.size(), 0);
      for (std::size_t i = 0; i < pool.size(); ++i) {
        const std::size_t j = owner[i];
        const double w =
            pool[i].weight / std::max(1e-7, palvex::fit::Distance(pool[i].lab, moved[j]));
        sl[j] += w * pool[i].lab.l;
        sa[j] += w * pool[i].lab.a;
        sb[j] += w * pool[i].lab.b;
        sw[j] += w;
      }
      for (std::size_t j = 0; j < moved.size(); ++j) {
        if (sw[j] > 0) moved[j] = {sl[j] / sw[j], sa[j] / sw[j], sb[j] / sw[j]};
      }
    }
    const double moved_cost = Cost(pool, moved);
    if (moved_cost >= cost - kGain) break;
    centres = moved;
    cost = moved_cost;
  }
}

// The centres as sRGB bytes, each distinct: a repeated one becomes the pooled colour that costs
// most where it is.
std::vector<Rgb8> Snapped(const std::vector<Pooled>& pool, const std::vector<Lab>& centres) {
  std::vector<Rgb8> palette;
  for (const Lab& c : centres) {
    Rgb8 rgb = palvex::fit::ToSrgb(c);
    if (std::find(palette.begin(), palette.end(), rgb) != palette.end()) {
      const std::vector<Lab> labs = Labs(palette);
      double worst = -1;
      for (const Pooled& p : pool) {
        if (std::find(palette.begin(), palette.end(), p.rgb) != palette.end()) continue;
        double best = kInfinity;
        for (const Lab& l : labs) best = std::min(best, palvex::fit::Distance(p.lab, l));
        if (p.weight * best > worst) {
          worst = p.weight * best;
          rgb = p.rgb;
        }
      }
    }
    palette.push_back(rgb);
  }
  return palette;
}

// Moves of one channel of one entry by 8, then 4, 2 and 1 while the exact error drops.
double PatternSearch(const std::vector<Pooled>& pool, std::vector<Rgb8>& palette, double cost) {
  for (int step = 8; step >= 1; step /= 2) {
    bool moved = true;
    while (moved) {
      moved = false;
      for (std::size_t j = 0; j < palette.size(); ++j) {
        for (int channel = 0; channel < 3; ++channel) {
          for (int sign : {-1, 1}) {
            std::vector<Rgb8> trial = palette;
            std::uint8_t* v = channel == 0 ? &trial[j].r : channel == 1 ? &trial[j].g : &trial[j].b;
            const int value = int(*v) + sign * step;
            if (value < 0 || value > 255) continue;
            *v = std::uint8_t(value);
            if (std::count(trial.begin(), trial.end(), trial[j]) > 1) continue;
            const double trial_cost = Cost(pool, trial);
            if (trial_cost < cost - kGain) {
              palette = trial;
              cost = trial_cost;
              moved = true;
            }
          }
        }
      }
    }
  }
  return cost;
}

// Lloyd from the palette, then the pattern search; the palette is kept when that does worse.
double Polish(const std::vector<Pooled>& pool, std::vector<Rgb8>& palette) {
  double cost = Cost(pool, palette);
  std::vector<Lab> centres = Labs(palette);
  Lloyd(pool, centres);
  std::vector<Rgb8> refined = Snapped(pool, centres);
  const double refined_cost = Cost(pool, refined);
  if (refined_cost < cost) {
    palette = refined;
    cost = refined_cost;
  }
  return PatternSearch(pool, palette, cost);
}

// The pool's distances to one another, for the exchanges.
struct Distances {
  std::size_t n;
  std::vector<float> table;
  double At(std::size_t i, std::size_t j) const { return table[i * n + j]; }
};

Distances PoolDistances(const std::vector<Pooled>& pool) {
  Distances d{pool.size(), std::vector<float>(pool.size() * pool.size())};
  for (std::size_t i = 0; i < pool.size(); ++i) {
    for (std::size_t j = 0; j < pool.size(); ++j) {
      d.table[i * d.n + j] = float(palvex::fit::Distance(pool[i].lab, pool[j].lab));
    }
  }
  return d;
}

// Exchanges of one entry for a pooled colour (the best exchange of all each round), each
// followed by a polish, while the error drops.
double Exchange(const std::vector<Pooled>& pool, const Distances& distances,
                std::vector<Rgb8>& palette, double cost) {
  for (int round = 0; round < kExchangeRounds; ++round) {
    const std::vector<Lab> labs = Labs(palette);
    std::size_t best_slot = palette.size(), best_colour = 0;
    double best_cost = cost - kGain;
    std::vector<double> others(pool.size());
    for (std::size_t slot = 0; slot < palette.size(); ++slot) {
      for (std::size_t i = 0; i < pool.size(); ++i) {
        others[i] = kInfinity;
        for (std::size_t s = 0; s < labs.size(); ++s) {
          if (s == slot) continue;
          others[i] = std::min(others[i], palvex::fit::Distance(pool[i].lab, labs[s]));
        }
      }
      for (std::size_t c = 0; c < pool.size(); ++c) {
        if (std::find(palette.begin(), palette.end(), pool[c].rgb) != palette.end()) continue;
        double trial = 0;
        for (std::size_t i = 0; i < pool.size() && trial < best_cost; ++i) {
          trial += pool[i].weight * std::min(others[i], distances.At(i, c));
        }
        if (trial < best_cost) {
          best_cost = trial;
          best_slot = slot;
          best_colour = c;
        }
      }
    }
    if (best_slot == palette.size()) break;
    palette[best_slot] = pool[best_colour].rgb;
    cost = Polish(pool, palette);
  }
  return cost;
}

}  // namespace

double SharedPaletteError(const std::vector<RgbImage>& fitted, const std::vector<Rgb8>& palette) {
  return Cost(Pool(fitted), palette);
}

std::vector<Rgb8> SearchSharedPalette(const std::vector<RgbImage>& fitted, int colors,
                                      const std::vector<Rgb8>& start, int restarts) {
  const std::vector<Pooled> pool = Pool(fitted);
  const std::size_t k = std::size_t(std::max(1, colors));
  if (pool.size() <= k) {
    std::vector<Rgb8> all;
    for (const Pooled& p : pool) all.push_back(p.rgb);
    return all;
  }
  const Distances distances = PoolDistances(pool);
  std::vector<Rgb8> best = start;
  double best_cost = start.empty() ? kInfinity : Cost(pool, start);
  std::set<std::vector<std::uint32_t>> explored;  // local optima already exchanged from
  for (int r = 0; r < restarts; ++r) {
    std::vector<Rgb8> palette;
    if (r == 0 && !start.empty()) {
      palette = start;
    } else {
      std::mt19937_64 random(std::uint64_t(r) * 0x9e3779b97f4a7c15ull + 1);
      palette = Snapped(pool, Seeds(pool, k, random, r % 2 == 0 ? 2 : 1));
    }
    double cost = Polish(pool, palette);
    std::vector<std::uint32_t> key;
    for (Rgb8 c : palette) key.push_back(Pack(c));
    std::sort(key.begin(), key.end());
    if (!explored.insert(key).second) continue;
    cost = Exchange(pool, distances, palette, cost);
    if (cost < best_cost - kGain) {
      best_cost = cost;
      best = palette;
    }
  }
  return best;
}

}  // namespace bench
