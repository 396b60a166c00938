#include "fit/quantize_search.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>

namespace palvex::fit {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The tuning: each trades quality for time or one kind of error for another.
// An entry moves onto an exact colour of the image if the total error grows by at most 1%.
constexpr double kSnapCostAllowance = 0.01;
// Seeds closer than this in OKLab would spend two entries on one colour.
constexpr double kSeedSeparation = 0.04;
// Random (k-means++) seedings beside the three fixed ones: more find better starts, slower.
constexpr std::uint32_t kRandomSeedings = 4;
// Lloyd iterations at most: bounds k-means' time; it stops sooner once no colour changes centre.
constexpr int kLloydIterations = 40;
// Weiszfeld iterations: bounds a geometric median's time; the search needs it close, not exact.
constexpr int kWeiszfeldIterations = 16;
// Settled seedings the search refines, the cheapest first: each one more costs a search.
constexpr std::size_t kStartsRefined = 2;
// The most frequent colours an entry may jump to: bounds the search's table and time.
constexpr std::size_t kExchangeColors = 256;
// Rounds over every entry at most: bounds the search's time; it stops sooner once no move helps.
constexpr int kImproveRounds = 30;
// A move must gain more than rounding noise, so that the search never cycles.
constexpr double kMeaningfulGain = 1e-12;

// A palette entry: a colour sRGB can hold, in both forms, and whether the image has it.
struct Entry {
  Lab lab;
  Rgb8 rgb;
  bool exact = false;
};

Entry MakeEntry(const Lab& lab) {
  const Rgb8 rgb = ToSrgb(lab);
  return {ToOklab(rgb), rgb, false};
}
Entry MakeEntry(const ImageColor& p) { return {p.lab, p.rgb, true}; }

// One pixel's share of the objective at this squared distance from its entry.
double Penalty(double squared, const PaletteObjective& objective) {
  if (objective.power == 2 && objective.tail_weight == 0) return squared;
  const double d = std::sqrt(squared);
  double penalty = objective.power == 1   ? d
                   : objective.power == 2 ? squared
                                          : std::pow(d, objective.power);
  if (d > objective.tail_start) penalty += objective.tail_weight * (d - objective.tail_start);
  return penalty;
}

// Sum over the image of each pixel's penalty for its nearest entry.
double Cost(const std::vector<ImageColor>& points, const std::vector<Entry>& entries,
            const PaletteObjective& objective) {
  double cost = 0;
  for (const ImageColor& p : points) {
    double best = kInfinity;
    for (const Entry& e : entries) best = std::min(best, SquaredDistance(p.lab, e.lab));
    cost += p.weight * Penalty(best, objective);
  }
  return cost;
}

std::size_t NearestCenter(const Lab& x, const std::vector<Lab>& centers) {
  std::size_t best = 0;
  double best_distance = kInfinity;
  for (std::size_t j = 0; j < centers.size(); ++j) {
    const double d = SquaredDistance(x, centers[j]);
    if (d < best_distance) {
      best_distance = d;
      best = j;
    }
  }
  return best;
}

// --- Seedings: each gives k starting centres, all from the image's own colours. ---

// Farthest-first from the most frequent colour: spreads entries over every distinct hue.
std::vector<Lab> MaxMinSeeds(const std::vector<ImageColor>& points, std::size_t k,
                             std::vector<Lab> centers = {}) {
  if (centers.empty()) {
    std::size_t heaviest = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
      if (points[i].weight > points[heaviest].weight) heaviest = i;
    }
    centers.push_back(points[heaviest].lab);
  }
  std::vector<double> nearest(points.size(), kInfinity);
  while (centers.size() < k) {
    std::size_t far = 0;
    double far_distance = -1;
    for (std::size_t i = 0; i < points.size(); ++i) {
      for (const Lab& c : centers)
        nearest[i] = std::min(nearest[i], SquaredDistance(points[i].lab, c));
      if (nearest[i] > far_distance) {
        far_distance = nearest[i];
        far = i;
      }
    }
    centers.push_back(points[far].lab);
  }
  return centers;
}

// The most frequent colours that are not near one already taken, then farthest-first.
std::vector<Lab> FrequentSeeds(const std::vector<ImageColor>& points, std::size_t k) {
  std::vector<std::size_t> order(points.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    return points[x].weight > points[y].weight;
  });
  constexpr double kApart = kSeedSeparation * kSeedSeparation;
  std::vector<Lab> centers;
  for (std::size_t i : order) {
    if (centers.size() == k) break;
    bool apart = true;
    for (const Lab& c : centers) apart = apart && SquaredDistance(points[i].lab, c) > kApart;
    if (apart) centers.push_back(points[i].lab);
  }
  return MaxMinSeeds(points, k, centers);
}

// k-means++ from a fixed seed: random, but the same on every run and every library, since the
// numbers come straight from the 32-bit Mersenne Twister, whose sequence the standard fixes.
std::vector<Lab> PlusPlusSeeds(const std::vector<ImageColor>& points, std::size_t k,
                               std::uint32_t seed) {
  std::mt19937 random(seed);
  const auto uniform = [&random] { return random() / 4294967296.0; };
  const auto pick = [&](const std::vector<double>& mass) {
    double total = 0;
    for (double m : mass) total += m;
    double target = uniform() * total;
    for (std::size_t i = 0; i < mass.size(); ++i) {
      if (target < mass[i]) return i;
      target -= mass[i];
    }
    return mass.size() - 1;
  };
  std::vector<double> mass(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) mass[i] = points[i].weight;
  std::vector<Lab> centers{points[pick(mass)].lab};
  std::vector<double> nearest(points.size(), kInfinity);
  while (centers.size() < k) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      nearest[i] = std::min(nearest[i], SquaredDistance(points[i].lab, centers.back()));
      mass[i] = points[i].weight * nearest[i];
    }
    centers.push_back(points[pick(mass)].lab);
  }
  return centers;
}

// Splits the group with the largest weighted spread at its mean along its widest axis, until
// there are k groups (a median cut in OKLab); starts at the groups' means.
std::vector<Lab> SplitSeeds(const std::vector<ImageColor>& points, std::size_t k) {
  struct Group {
    std::vector<std::size_t> members;
    Lab mean;
    double spread = 0;
    int axis = 0;
  };
  const auto axis_value = [](const Lab& c, int axis) {
    return axis == 0 ? c.l : axis == 1 ? c.a : c.b;
  };
  const auto describe = [&](Group& g) {
    double w = 0, s[3] = {0, 0, 0}, ss[3] = {0, 0, 0};
    for (std::size_t i : g.members) {
      for (int a = 0; a < 3; ++a) {
        const double v = axis_value(points[i].lab, a);
        s[a] += points[i].weight * v;
        ss[a] += points[i].weight * v * v;
      }
      w += points[i].weight;
    }
    g.mean = {s[0] / w, s[1] / w, s[2] / w};
    g.spread = 0;
    double widest = -1;
    for (int a = 0; a < 3; ++a) {
      const double var = ss[a] - s[a] * s[a] / w;
      g.spread += var;
      if (var > widest) {
        widest = var;
        g.axis = a;
      }
    }
  };
  std::vector<Group> groups(1);
  for (std::size_t i = 0; i < points.size(); ++i) groups[0].members.push_back(i);
  describe(groups[0]);
  while (groups.size() < k) {
    std::size_t widest = 0;
    for (std::size_t g = 1; g < groups.size(); ++g) {
      if (groups[g].spread > groups[widest].spread) widest = g;
    }
    Group& g = groups[widest];
    if (g.members.size() < 2) break;
    Group low, high;
    const double cut = axis_value(g.mean, g.axis);
    for (std::size_t i : g.members) {
      (axis_value(points[i].lab, g.axis) <= cut ? low : high).members.push_back(i);
    }
    if (low.members.empty() || high.members.empty()) break;
    describe(low);
    describe(high);
    g = std::move(low);
    groups.push_back(std::move(high));
  }
  std::vector<Lab> centers;
  for (const Group& g : groups) centers.push_back(g.mean);
  return MaxMinSeeds(points, k, centers);
}

// Weighted Lloyd iterations: each centre moves to the mean of its pixels. An emptied centre
// moves to the colour that is worst served. The first `fixed` centres stay where they are.
void Lloyd(const std::vector<ImageColor>& points, std::vector<Lab>& centers, std::size_t fixed) {
  std::vector<std::size_t> owner(points.size(), centers.size());
  for (int iteration = 0; iteration < kLloydIterations; ++iteration) {
    bool changed = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const std::size_t j = NearestCenter(points[i].lab, centers);
      changed = changed || j != owner[i];
      owner[i] = j;
    }
    if (!changed) return;
    std::vector<double> w(centers.size(), 0), l(centers.size(), 0), a(centers.size(), 0),
        b(centers.size(), 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const ImageColor& p = points[i];
      w[owner[i]] += p.weight;
      l[owner[i]] += p.weight * p.lab.l;
      a[owner[i]] += p.weight * p.lab.a;
      b[owner[i]] += p.weight * p.lab.b;
    }
    for (std::size_t j = fixed; j < centers.size(); ++j) {
      if (w[j] > 0) {
        centers[j] = {l[j] / w[j], a[j] / w[j], b[j] / w[j]};
        continue;
      }
      std::size_t worst = 0;
      double worst_cost = -1;
      for (std::size_t i = 0; i < points.size(); ++i) {
        const double c = points[i].weight * SquaredDistance(points[i].lab, centers[owner[i]]);
        if (c > worst_cost) {
          worst_cost = c;
          worst = i;
        }
      }
      centers[j] = points[worst].lab;
      owner[worst] = j;
    }
  }
}

// The members' mean, each weighted by its pixel count: the best place for one entry under
// the squared-error measure. `members` is not empty.
Lab WeightedMean(const std::vector<ImageColor>& points, const std::vector<std::size_t>& members) {
  Lab m{0, 0, 0};
  double w = 0;
  for (std::size_t i : members) {
    m.l += points[i].weight * points[i].lab.l;
    m.a += points[i].weight * points[i].lab.a;
    m.b += points[i].weight * points[i].lab.b;
    w += points[i].weight;
  }
  return {m.l / w, m.a / w, m.b / w};
}

// The point that minimises the weighted sum of distances to the members (Weiszfeld's
// iteration from their mean): the best place for one entry under the mean-error measure.
// Under a tail objective a member past the tail's start weighs 1 + tail_weight times as much,
// which Weiszfeld's step follows as it goes.
Lab GeometricMedian(const std::vector<ImageColor>& points, const std::vector<std::size_t>& members,
                    const PaletteObjective& objective) {
  Lab m = WeightedMean(points, members);
  for (int iteration = 0; iteration < kWeiszfeldIterations; ++iteration) {
    Lab next{0, 0, 0};
    double total = 0;
    for (std::size_t i : members) {
      const double d = std::max(Distance(points[i].lab, m), 1e-9);
      const double slope = d > objective.tail_start ? 1 + objective.tail_weight : 1;
      const double f = points[i].weight * slope / d;
      next.l += f * points[i].lab.l;
      next.a += f * points[i].lab.a;
      next.b += f * points[i].lab.b;
      total += f;
    }
    m = {next.l / total, next.a / total, next.b / total};
  }
  return m;
}

// Moves one entry at a time to wherever lowers the total error most: any of the most frequent
// colours of the image (an exchange that k-means alone never makes) or the mean or the
// geometric median of its own pixels, until no move helps. The first `fixed` entries are
// kept: they never move or snap.
class Search {
 public:
  Search(const std::vector<ImageColor>& points, const PaletteObjective& objective,
         std::size_t fixed)
      : points_(points), objective_(objective), fixed_(fixed) {
    TabulateExchangeColors();
  }

  // Improves `entries` in place, for at most kImproveRounds rounds over every entry.
  void Improve(std::vector<Entry>& entries) const {
    const std::size_t k = entries.size();
    std::vector<double> penalties(points_.size() * k);
    for (std::size_t j = 0; j < k; ++j) MeasureEntry(entries, j, penalties);
    LeftOut left_out;
    std::vector<double> scratch(points_.size());
    for (int round = 0; round < kImproveRounds; ++round) {
      bool moved = false;
      for (std::size_t j = fixed_; j < k; ++j) {
        LeaveOut(j, k, penalties, left_out);
        Move best{left_out.cost, entries[j]};
        TryExchanges(left_out, best);
        TryCentres(left_out, scratch, best);
        if (best.cost < left_out.cost) {
          entries[j] = best.entry;
          MeasureEntry(entries, j, penalties);
          moved = true;
        }
      }
      if (!moved) break;
    }
  }

  // Moves entries onto exact colours of the image where the total error grows by at most
  // kSnapCostAllowance of itself: exact white, black, a background or a flag's red matter to
  // people more than a slightly lower average.
  void SnapToExact(std::vector<Entry>& entries) const {
    double cost = Cost(points_, entries, objective_);
    SnapEachEntry(entries, cost);
    SnapWhiteAndBlack(entries, cost);
  }

 private:
  // The image with one entry left out: where Improve weighs moving that entry.
  struct LeftOut {
    std::vector<double> others;        // each point's penalty for its nearest other entry
    std::vector<std::size_t> members;  // the points the entry serves (no other serves better)
    double cost = 0;                   // the total with the entry where it stands
  };

  // A place for the entry left out and the total it gives.
  struct Move {
    double cost;
    Entry entry;
  };

  // The most frequent colours, each with every point's penalty for it: the places an entry
  // may jump to, measured once for the whole search.
  void TabulateExchangeColors() {
    std::vector<std::size_t> order(points_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
      return points_[x].weight > points_[y].weight;
    });
    order.resize(std::min(order.size(), kExchangeColors));
    exchange_colors_ = order;
    const std::size_t n = points_.size();
    to_exchange_color_.resize(exchange_colors_.size() * n);
    for (std::size_t c = 0; c < exchange_colors_.size(); ++c) {
      for (std::size_t i = 0; i < n; ++i) {
        to_exchange_color_[c * n + i] =
            Penalty(SquaredDistance(points_[i].lab, points_[exchange_colors_[c]].lab), objective_);
      }
    }
  }

  // penalties[i * k + j]: point i's penalty for entry j, for the entry j given.
  void MeasureEntry(const std::vector<Entry>& entries, std::size_t j,
                    std::vector<double>& penalties) const {
    const std::size_t k = entries.size();
    for (std::size_t i = 0; i < points_.size(); ++i) {
      penalties[i * k + j] = Penalty(SquaredDistance(points_[i].lab, entries[j].lab), objective_);
    }
  }

  void LeaveOut(std::size_t j, std::size_t k, const std::vector<double>& penalties,
                LeftOut& out) const {
    const std::size_t n = points_.size();
    out.others.resize(n);
    out.members.clear();
    out.cost = 0;
    for (std::size_t i = 0; i < n; ++i) {
      double best = kInfinity;
      for (std::size_t e = 0; e < k; ++e) {
        if (e != j) best = std::min(best, penalties[i * k + e]);
      }
      out.others[i] = best;
      const double own = penalties[i * k + j];
      if (own <= best) out.members.push_back(i);
      out.cost += points_[i].weight * std::min(own, best);
    }
  }

  // The total with the entry left out at the given penalties; stops early once past `bound`.
  double CostWith(const LeftOut& left_out, const double* penalty, double bound) const {
    double total = 0;
    for (std::size_t i = 0; i < points_.size(); ++i) {
      total += points_[i].weight * std::min(left_out.others[i], penalty[i]);
      if ((i & 15) == 15 && total >= bound) break;  // checked every 16 points: cheap enough
    }
    return total;
  }

  static void Consider(double total, const Entry& entry, Move& best) {
    if (total < best.cost * (1 - kMeaningfulGain)) best = {total, entry};
  }

  // The entry left out moved onto one of the exchange colours.
  void TryExchanges(const LeftOut& left_out, Move& best) const {
    const std::size_t n = points_.size();
    for (std::size_t c = 0; c < exchange_colors_.size(); ++c) {
      const double total = CostWith(left_out, &to_exchange_color_[c * n], best.cost);
      if (total < best.cost * (1 - kMeaningfulGain)) {
        best = {total, MakeEntry(points_[exchange_colors_[c]])};
      }
    }
  }

  // The entry left out moved to the mean or the geometric median of the points it serves.
  void TryCentres(const LeftOut& left_out, std::vector<double>& penalty, Move& best) const {
    if (left_out.members.empty()) return;
    for (const Lab& place : {WeightedMean(points_, left_out.members),
                             GeometricMedian(points_, left_out.members, objective_)}) {
      const Entry e = MakeEntry(place);
      for (std::size_t i = 0; i < points_.size(); ++i) {
        penalty[i] = Penalty(SquaredDistance(points_[i].lab, e.lab), objective_);
      }
      Consider(CostWith(left_out, penalty.data(), best.cost), e, best);
    }
  }

  // Each entry tries two exact colours, the first within the allowance: the most frequent of
  // the pixels it serves (a background pulled slightly off by the rest), then, for an entry
  // not exact, the nearest to it.
  void SnapEachEntry(std::vector<Entry>& entries, double& cost) const {
    for (std::size_t j = fixed_; j < entries.size(); ++j) {
      std::size_t nearest = 0, heaviest = points_.size();
      double nearest_distance = kInfinity;
      for (std::size_t i = 0; i < points_.size(); ++i) {
        const double d = SquaredDistance(points_[i].lab, entries[j].lab);
        if (d < nearest_distance) {
          nearest_distance = d;
          nearest = i;
        }
        bool served = true;
        for (std::size_t e = 0; e < entries.size() && served; ++e) {
          served = e == j || SquaredDistance(points_[i].lab, entries[e].lab) >= d;
        }
        if (served &&
            (heaviest == points_.size() || points_[i].weight > points_[heaviest].weight)) {
          heaviest = i;
        }
      }
      const Entry kept = entries[j];
      Entry best = kept;
      const double limit = cost * (1 + kSnapCostAllowance);
      for (std::size_t i : {heaviest, nearest}) {
        if (i == points_.size() || (i == nearest && kept.exact)) continue;
        entries[j] = MakeEntry(points_[i]);
        if (Cost(points_, entries, objective_) <= limit) {
          best = entries[j];
          break;
        }
      }
      entries[j] = best;
      if (best.rgb != kept.rgb) cost = Cost(points_, entries, objective_);
    }
  }

  // White and black, where the image has them, each replace the entry nearest to them within
  // the allowance.
  void SnapWhiteAndBlack(std::vector<Entry>& entries, double& cost) const {
    for (const Rgb8 plain : {Rgb8{255, 255, 255}, Rgb8{0, 0, 0}}) {
      std::size_t point = points_.size();
      for (std::size_t i = 0; i < points_.size(); ++i) {
        if (points_[i].rgb == plain) point = i;
      }
      if (point == points_.size()) continue;
      std::size_t nearest = 0;
      for (std::size_t j = 1; j < entries.size(); ++j) {
        if (SquaredDistance(points_[point].lab, entries[j].lab) <
            SquaredDistance(points_[point].lab, entries[nearest].lab)) {
          nearest = j;
        }
      }
      if (entries[nearest].rgb == plain || nearest < fixed_) continue;
      const Entry kept = entries[nearest];
      entries[nearest] = MakeEntry(points_[point]);
      const double snapped = Cost(points_, entries, objective_);
      if (snapped <= cost * (1 + kSnapCostAllowance)) {
        cost = snapped;
      } else {
        entries[nearest] = kept;
      }
    }
  }

  const std::vector<ImageColor>& points_;
  PaletteObjective objective_;
  std::size_t fixed_;
  std::vector<std::size_t> exchange_colors_;  // indices into points_
  std::vector<double> to_exchange_color_;     // colour-major: [c * points + i]
};

std::vector<Entry> Entries(const std::vector<Lab>& centers) {
  std::vector<Entry> entries;
  for (const Lab& c : centers) entries.push_back(MakeEntry(c));
  return entries;
}

// Starting centres from every seeding, each settled by k-means. Each kept colour takes the place
// of the seed nearest to it and stays.
std::vector<std::vector<Lab>> SettledSeedings(const std::vector<ImageColor>& points, std::size_t k,
                                              const std::vector<Lab>& kept) {
  std::vector<std::vector<Lab>> seeds{MaxMinSeeds(points, k), FrequentSeeds(points, k),
                                      SplitSeeds(points, k)};
  for (std::uint32_t seed = 1; seed <= kRandomSeedings; ++seed) {
    seeds.push_back(PlusPlusSeeds(points, k, seed));
  }
  for (std::vector<Lab>& centers : seeds) {
    for (std::size_t f = 0; f < kept.size() && f < centers.size(); ++f) {
      std::size_t nearest = f;
      for (std::size_t j = f + 1; j < centers.size(); ++j) {
        if (SquaredDistance(centers[j], kept[f]) < SquaredDistance(centers[nearest], kept[f])) {
          nearest = j;
        }
      }
      centers[nearest] = centers[f];
      centers[f] = kept[f];
    }
    Lloyd(points, centers, kept.size());
  }
  return seeds;
}

}  // namespace

std::vector<Rgb8> ChoosePalette(const std::vector<ImageColor>& points, std::size_t k,
                                const PaletteObjective& objective, const std::vector<Lab>& kept) {
  std::vector<Rgb8> palette;
  if (points.size() <= k) {
    for (const ImageColor& p : points) palette.push_back(p.rgb);
    return palette;
  }
  std::vector<std::pair<double, std::size_t>> ranked;
  std::vector<std::vector<Entry>> starts;
  for (const std::vector<Lab>& centers : SettledSeedings(points, k, kept)) {
    starts.push_back(Entries(centers));
    ranked.push_back({Cost(points, starts.back(), objective), starts.size() - 1});
  }
  std::sort(ranked.begin(), ranked.end());
  const Search search(points, objective, kept.size());
  std::vector<Entry> best;
  double best_cost = kInfinity;
  for (std::size_t r = 0; r < std::min(kStartsRefined, ranked.size()); ++r) {
    std::vector<Entry> entries = starts[ranked[r].second];
    search.Improve(entries);
    search.SnapToExact(entries);
    const double cost = Cost(points, entries, objective);
    if (cost < best_cost) {
      best_cost = cost;
      best = entries;
    }
  }
  for (const Entry& e : best) palette.push_back(e.rgb);
  return palette;
}

}  // namespace palvex::fit
