#include "fit/quantize.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <utility>

#include "fit/color_count.h"
#include "fit/dither.h"
#include "fit/make_indexed.h"
#include "image/expand_indexed.h"
#include "fit/oklab.h"
#include "fit/quality.h"

namespace palvex::fit {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The tuning: each trades quality for time or one kind of error for another.
// A pixel past the tail's start counts 1 + kTailWeight times: the mean error plus 0.2 times the
// mean over the worst 2% of pixels (0.2 / 0.02 = 10).
constexpr double kTailWeight = 10;
// How much the mean over the worst 2% of pixels (x100) weighs, beside CombinedLoss, when the
// finished palettes are compared: 0.2 points of it count as much as 1 point of mean error.
constexpr double kWorstPixelsWeight = 0.2 * kOklabErrorWeight;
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
// A palette that keeps the picture's background exact is taken while its loss is at most this
// much above the best free palette's. Measured against icons drawn by hand (bench/fit): at
// 0.25 the mean error fell at every recipe and SSIM stayed within 0.001; at 2 colours it is
// what turns a pale tint behind a mid-tone into the figure on its own white.
constexpr double kBackgroundAllowance = 0.25;
// The border's commonest colour counts as the background when it covers at least this share
// of the border.
constexpr double kBackgroundBorderShare = 0.5;
// A lost accent (LostAccent): colours of at least this OKLab chroma (a clear red, green, blue
// or yellow; greys and pale tints stay below)...
constexpr double kAccentChroma = 0.1;
// ...whose nearest entry is at least this far (a clear change of colour, not a shade), or at
// least kAccentFadedLoss far and of less than kAccentFadedChroma of their chroma (merged into
// a grey or a dull mean with others: a yellow moon in a grey-blue, an orange pie in a
// grey-brown; measured against icons drawn by hand, bench/fit, these keep their colour as the
// designers' do at a lower mean error)...
constexpr double kAccentLoss = 0.15;
constexpr double kAccentFadedLoss = 0.1;
constexpr double kAccentFadedChroma = 0.5;
// ...and within about 30 degrees of hue (in the OKLab a-b plane, a turn whose cosine is at
// least this: cos 0.5 rad) of the one of them that weighs most, pixels times distance...
constexpr double kAccentHueCosine = 0.8776;
// ...that together cover at least 1% of the picture (3 pixels of 16x16)...
constexpr double kAccentLeastShare = 0.01;
// ...and at most a fifth of it: more is no small feature, and the mean error already weighs it.
constexpr double kAccentMostShare = 0.2;
// Palettes of at least this many colours keep a lost accent: at 2 the figure and its ground
// come first.
constexpr std::size_t kAccentFromColors = 3;
// A palette that keeps the lost accent is taken while its loss is at most this much above the
// best free palette's. Measured against icons drawn by hand (bench/fit): the palettes that keep
// the accents the designers kept (a door, a padlock, a display, a mascot's nose) had 1.0 to 1.6
// times the best free palette's loss; any allowance from 0.6 to 1.0 keeps the same ones.
constexpr double kAccentAllowance = 0.75;

// A distinct colour of the image and how many pixels have it.
struct Point {
  Lab lab;
  double weight = 0;
  Rgb8 rgb;
};

// The distinct colours in the order of their value, so that nothing depends on a hash.
std::vector<Point> DistinctColors(const RgbImage& image) {
  std::vector<Point> points;
  for (const WeightedColor& c : CountColors(image)) {
    points.push_back({ToOklab(c.rgb), c.weight, c.rgb});
  }
  return points;
}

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
Entry MakeEntry(const Point& p) { return {p.lab, p.rgb, true}; }

// What a palette is chosen to minimise, pixel by pixel: the distance d to the pixel's entry
// raised to `power` (1: the mean OKLab error; 2: k-means' squared error, which keeps more
// contrast), plus `tail_weight` times how far d passes `tail_start`. That last part stands for
// the mean over the worst pixels (for a fixed start it is what the mean of the worst few
// percent comes to), so a small region far from every entry, a lost feature, costs more than
// its share of the mean.
struct Objective {
  double power = 1;
  double tail_start = 0;
  double tail_weight = 0;
};

double Penalty(double squared, const Objective& objective) {
  if (objective.power == 2 && objective.tail_weight == 0) return squared;
  const double d = std::sqrt(squared);
  double penalty = objective.power == 1   ? d
                   : objective.power == 2 ? squared
                                          : std::pow(d, objective.power);
  if (d > objective.tail_start) penalty += objective.tail_weight * (d - objective.tail_start);
  return penalty;
}

// Sum over the image of each pixel's penalty for its nearest entry.
double Cost(const std::vector<Point>& points, const std::vector<Entry>& entries,
            const Objective& objective) {
  double cost = 0;
  for (const Point& p : points) {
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
std::vector<Lab> MaxMinSeeds(const std::vector<Point>& points, std::size_t k,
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
std::vector<Lab> FrequentSeeds(const std::vector<Point>& points, std::size_t k) {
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
std::vector<Lab> PlusPlusSeeds(const std::vector<Point>& points, std::size_t k,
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
std::vector<Lab> SplitSeeds(const std::vector<Point>& points, std::size_t k) {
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
void Lloyd(const std::vector<Point>& points, std::vector<Lab>& centers, std::size_t fixed) {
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
      const Point& p = points[i];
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
Lab WeightedMean(const std::vector<Point>& points, const std::vector<std::size_t>& members) {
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
Lab GeometricMedian(const std::vector<Point>& points, const std::vector<std::size_t>& members,
                    const Objective& objective) {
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
  Search(const std::vector<Point>& points, const Objective& objective, std::size_t fixed)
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

  const std::vector<Point>& points_;
  Objective objective_;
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
std::vector<std::vector<Lab>> SettledSeedings(const std::vector<Point>& points, std::size_t k,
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

// The palette of at most k colours that costs least under `objective`, with the `kept` colours
// among its entries: the image's own colours when they are few enough; else k-means from every
// seeding, the best few refined by the search and snapped to exact colours.
std::vector<Rgb8> ChoosePalette(const std::vector<Point>& points, std::size_t k,
                                const Objective& objective, const std::vector<Lab>& kept = {}) {
  std::vector<Rgb8> palette;
  if (points.size() <= k) {
    for (const Point& p : points) palette.push_back(p.rgb);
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

// The colour the picture stands on: the commonest colour of its border pixels, when it covers
// at least kBackgroundBorderShare of them (an icon flattened onto its background has it all
// round; a photograph has none).
std::optional<Rgb8> Background(const RgbImage& image) {
  std::vector<std::uint32_t> border;
  for (int x = 0; x < image.width; ++x) {
    border.push_back(PackRgb(image.At(x, 0)));
    if (image.height > 1) border.push_back(PackRgb(image.At(x, image.height - 1)));
  }
  for (int y = 1; y + 1 < image.height; ++y) {
    border.push_back(PackRgb(image.At(0, y)));
    if (image.width > 1) border.push_back(PackRgb(image.At(image.width - 1, y)));
  }
  std::sort(border.begin(), border.end());
  std::uint32_t commonest = 0;
  std::size_t most = 0;
  for (std::size_t i = 0; i < border.size();) {
    std::size_t j = i;
    while (j < border.size() && border[j] == border[i]) ++j;
    if (j - i > most) most = j - i, commonest = border[i];
    i = j;
  }
  if (static_cast<double>(most) < kBackgroundBorderShare * static_cast<double>(border.size())) {
    return std::nullopt;
  }
  return UnpackRgb(commonest);
}

// Under `palette`, the points weighted by their pixel counts: where the worst pixels start (the
// distance to the nearest entry that kTailFraction of the pixels are within) and the mean
// distance over those worst pixels.
std::pair<double, double> TailOf(const std::vector<Point>& points,
                                 const std::vector<Rgb8>& palette) {
  std::vector<Lab> entries;
  for (const Rgb8 c : palette) entries.push_back(ToOklab(c));
  std::vector<std::pair<double, double>> served;  // distance, pixels
  double pixels = 0;
  for (const Point& p : points) {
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

// The image mapped onto `chosen`, the palette renumbered in order of first use, without the
// entries no pixel took (two entries may round to the same bytes, or dithering may skip one).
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

// What the palettes are ranked by, lower is better: mean error, structure and the worst
// pixels together.
double Loss(const RgbImage& image, const IndexedImage& mapped) {
  const RgbImage shown = ExpandIndexed(mapped);
  return CombinedLoss(MeanOklabError(image, shown), LumaSsim(image, shown)) +
         kWorstPixelsWeight * WorstPixelsOklabError(image, shown);
}

// Chroma and hue are compared squared, without a square root or hypot, so that every
// platform's arithmetic gives the same answer at a threshold.
double SquaredChroma(const Lab& c) { return c.a * c.a + c.b * c.b; }

// Whether the hues of `a` and `b` are within kAccentHueCosine of each other:
// cos(turn) = along / (|a| |b|) >= kAccentHueCosine, squared (along is positive).
bool WithinHue(const Lab& a, const Lab& b) {
  const double along = a.a * b.a + a.b * b.b;
  return along > 0 &&
         along * along >= kAccentHueCosine * kAccentHueCosine * SquaredChroma(a) * SquaredChroma(b);
}

// Whether an entry has `colour`'s hue at kAccentFadedChroma of its chroma or more: a lighter
// or darker shade of a colour the palette keeps (a face's pale highlight beside its orange) is
// not lost.
bool CarriesHue(const std::vector<Lab>& entries, const Lab& colour) {
  for (const Lab& e : entries) {
    if (SquaredChroma(e) >= kAccentFadedChroma * kAccentFadedChroma * SquaredChroma(colour) &&
        WithinHue(e, colour)) {
      return true;
    }
  }
  return false;
}

// A small feature of a strong colour of its own that `palette` lost (a red nose on a grey
// figure, a green plus), never the `background`: the colours of at least kAccentChroma whose
// nearest entry is kAccentLoss or more away and whose hue is within kAccentHueCosine of the one
// of them that weighs most (pixels x distance), averaged, when they cover kAccentLeastShare to
// kAccentMostShare of the picture. Also lost: a colour merged into a dull entry of under
// kAccentFadedChroma of its chroma, kAccentFadedLoss or more away. Neither where an entry
// carries its hue (CarriesHue).
std::optional<Lab> LostAccent(const std::vector<Point>& points, const std::vector<Rgb8>& palette,
                              const std::optional<Rgb8>& background) {
  std::vector<Lab> entries;
  for (const Rgb8 c : palette) entries.push_back(ToOklab(c));
  double pixels = 0;
  std::vector<std::pair<const Point*, double>> lost;  // a colour and its distance to its entry
  for (const Point& p : points) {
    pixels += p.weight;
    if (SquaredChroma(p.lab) < kAccentChroma * kAccentChroma) continue;
    if (background && p.rgb == *background) continue;
    double nearest = kInfinity;
    const Lab* nearest_entry = nullptr;
    for (const Lab& e : entries) {
      const double distance = SquaredDistance(p.lab, e);
      if (distance < nearest) nearest = distance, nearest_entry = &e;
    }
    const bool far = nearest >= kAccentLoss * kAccentLoss;
    const bool faded = nearest_entry != nullptr && nearest >= kAccentFadedLoss * kAccentFadedLoss &&
                       SquaredChroma(*nearest_entry) <
                           kAccentFadedChroma * kAccentFadedChroma * SquaredChroma(p.lab);
    if ((far || faded) && !CarriesHue(entries, p.lab)) lost.push_back({&p, std::sqrt(nearest)});
  }
  const Point* heaviest = nullptr;
  double most = 0;
  for (const auto& [p, distance] : lost) {
    if (p->weight * distance > most) most = p->weight * distance, heaviest = p;
  }
  if (heaviest == nullptr) return std::nullopt;
  Lab sum;
  double weight = 0;
  for (const auto& [p, distance] : lost) {
    if (!WithinHue(p->lab, heaviest->lab)) continue;
    sum.l += p->weight * p->lab.l;
    sum.a += p->weight * p->lab.a;
    sum.b += p->weight * p->lab.b;
    weight += p->weight;
  }
  if (weight < kAccentLeastShare * pixels || weight > kAccentMostShare * pixels) {
    return std::nullopt;
  }
  return Lab{sum.l / weight, sum.a / weight, sum.b / weight};
}

// The image mapped onto the best of the palettes (for the mean and the squared error) that
// have the `kept` colours among their entries, and its Loss.
std::pair<IndexedImage, double> BestKeeping(const RgbImage& image, const std::vector<Point>& points,
                                            std::size_t k, const std::vector<Lab>& kept,
                                            Dither dither) {
  IndexedImage best;
  double best_loss = kInfinity;
  for (const Objective& objective : {Objective{}, Objective{2, 0, 0}}) {
    IndexedImage mapped =
        MapInFirstUseOrder(image, ChoosePalette(points, k, objective, kept), dither);
    const double loss = Loss(image, mapped);
    if (loss < best_loss) {
      best_loss = loss;
      best = std::move(mapped);
    }
  }
  return {std::move(best), best_loss};
}

}  // namespace

IndexedImage Quantize(const RgbImage& image, int colors, Dither dither) {
  const std::vector<Point> points = DistinctColors(image);
  const std::size_t k = static_cast<std::size_t>(std::max(1, colors));
  // Few enough colours: all of them, exactly.
  if (points.size() <= k) return MapInFirstUseOrder(image, ChoosePalette(points, k, {}), dither);
  // Palettes for the mean error, the squared error (more contrast) and the mean error with its
  // worst pixels weighed more. Where the worst pixels start is not known before the palette
  // is: it is tried where the mean error's palette leaves it, and at half the worst pixels'
  // mean there, which also reaches a feature smaller than the worst 2% that that palette lost
  // whole (its start is then 0).
  const std::vector<Rgb8> mean_palette = ChoosePalette(points, k, {});
  const auto [tail_start, worst_mean] = TailOf(points, mean_palette);
  std::vector<std::vector<Rgb8>> palettes{
      mean_palette, ChoosePalette(points, k, {2, 0, 0}),
      ChoosePalette(points, k, {1, tail_start, kTailWeight}),
      ChoosePalette(points, k, {1, worst_mean / 2, kTailWeight})};
  // The one that looks closest: mean error, structure and the worst pixels together.
  IndexedImage best;
  double best_loss = kInfinity;
  std::vector<Rgb8> best_palette;
  for (std::size_t c = 0; c < palettes.size(); ++c) {
    if (std::find(palettes.begin(), palettes.begin() + c, palettes[c]) != palettes.begin() + c) {
      continue;  // the same palette again: the same result
    }
    IndexedImage mapped = MapInFirstUseOrder(image, palettes[c], dither);
    const double loss = Loss(image, mapped);
    if (loss < best_loss) {
      best_loss = loss;
      best = std::move(mapped);
      best_palette = palettes[c];
    }
  }
  // The background the picture stands on, kept exact where the best palette shifted it (a pale
  // fill pulled it off white).
  const std::optional<Rgb8> background = Background(image);
  const bool background_shifted =
      background &&
      std::find(best_palette.begin(), best_palette.end(), *background) == best_palette.end();
  // A small feature of its own strong colour that the best palette lost keeps an entry, beside
  // the exact background (whether or not the best palette had it: the free entries must not
  // give it up for the accent), taken while it looks at most kAccentAllowance worse.
  if (k >= kAccentFromColors) {
    if (const std::optional<Lab> accent = LostAccent(points, best_palette, background)) {
      std::vector<Lab> with_accent;
      if (background) with_accent.push_back(ToOklab(*background));
      with_accent.push_back(*accent);
      auto [mapped, loss] = BestKeeping(image, points, k, with_accent, dither);
      if (loss <= best_loss * (1 + kAccentAllowance)) return std::move(mapped);
    }
  }
  // Else the background alone, taken while it looks nearly as close.
  if (!background_shifted) return best;
  auto [mapped, loss] = BestKeeping(image, points, k, {ToOklab(*background)}, dither);
  return loss <= best_loss * (1 + kBackgroundAllowance) ? std::move(mapped) : std::move(best);
}

}  // namespace palvex::fit
