#include "fit/search.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fit/budget.h"
#include "fit/candidate.h"
#include "fit/fixed_palette.h"
#include "fit/quality.h"
#include "fit/resample.h"
#include "fit/shrink.h"

namespace palvex::fit {
namespace {

// The near frame is the input's own size up to this many pixels (beyond, the largest
// candidate's): the measure stays fast on large inputs.
constexpr std::int64_t kLargestFrame = 32 * 32;

// A size and the most colours that fit it.
struct Plan {
  Extent size;
  int colors = 0;
};

bool IsOneColor(const RgbImage& image) {
  for (std::size_t i = 3; i < image.rgb.size(); i += 3) {
    if (!std::equal(image.rgb.begin() + i, image.rgb.begin() + i + 3, image.rgb.begin())) {
      return false;
    }
  }
  return true;
}

// For each size the budget allows within `within`, the most colours that fit it. More colours
// never give a larger size, so the sizes come largest first. One colour only for a plain image, or when
// the budget holds no more. Never more colours than the palette has, when one is given, and
// exactly its colours when it is kept whole.
std::vector<Plan> PlanSizes(const RgbImage& image, Extent within, const FitOptions& options) {
  const std::int64_t budget = options.budget;
  std::vector<Plan> plans;
  const bool one_color = IsOneColor(image);
  const bool two_fit = LargestSize(within, 2, budget).has_value();
  const int limit = ColorLimit(options);
  const int fewest = options.keep_whole_palette ? limit
                     : one_color || !two_fit || limit < 2 ? 1
                                                          : 2;
  for (int colors = fewest; colors <= limit; ++colors) {
    const auto size = LargestSize(within, colors, budget);
    if (!size) break;
    if (!plans.empty() && plans.back().size.width == size->width &&
        plans.back().size.height == size->height) {
      plans.back().colors = colors;
    } else {
      plans.push_back({*size, colors});
    }
    if (one_color) break;
  }
  return plans;
}

// A candidate for each plan, largest first, until one keeps every colour of its size: that is
// as good as that size gets, and smaller sizes cannot beat it.
std::vector<Candidate> MakeCandidates(const RgbImage& image, const std::vector<Plan>& plans,
                                      const FitOptions& options) {
  std::vector<Candidate> candidates;
  for (const Plan& plan : plans) {
    candidates.push_back(MakeCandidate(image, plan.size, plan.colors, options));
    const Candidate& last = candidates.back();
    if (last.image.color_num < plan.colors && last.reference.rgb == last.result.rgb) break;
  }
  return candidates;
}

// Where candidates are compared with the input: near, where resolution shows, and far, the
// largest size that holds more than two colours, where colour shows.
struct Frames {
  Extent near;
  Extent far;
};

Frames ChooseFrames(const RgbImage& image, const std::vector<Candidate>& candidates) {
  const Extent own{image.width, image.height};
  Frames frames{std::int64_t{own.width} * own.height <= kLargestFrame ? own
                                                                       : candidates.front().size,
                candidates.back().size};
  for (const Candidate& c : candidates) {
    if (c.colors > 2) {
      frames.far = c.size;
      break;
    }
  }
  return frames;
}

struct Score {
  double error = 0;
  double ssim = 0;
  double loss = 0;  // CombinedLoss: lower is better
};

// How close a candidate looks to the input when both are shown in one frame. A scaled result
// is resampled into the frame (smoothly, as the eye blends enlarged pixels), a cut one is first
// put back on the input's grid.
Score ScoreIn(const Candidate& c, const RgbImage& input, const RgbImage& frame_reference) {
  const RgbImage shown =
      ShowInFrame(c.result, c.placement, input, {frame_reference.width, frame_reference.height});
  Score s{MeanOklabError(frame_reference, shown), LumaSsim(frame_reference, shown), 0};
  s.loss = CombinedLoss(s.error, s.ssim);
  return s;
}

// Each candidate's mean score over both frames.
std::vector<Score> ScoreCandidates(const RgbImage& image, const std::vector<Candidate>& candidates,
                                   const Frames& frames) {
  const RgbImage near_reference = Resize(image, frames.near);
  const RgbImage far_reference = Resize(image, frames.far);
  std::vector<Score> scores;
  for (const Candidate& c : candidates) {
    const Score a = ScoreIn(c, image, near_reference);
    const Score b = ScoreIn(c, image, far_reference);
    scores.push_back({(a.error + b.error) / 2, (a.ssim + b.ssim) / 2, (a.loss + b.loss) / 2});
  }
  return scores;
}

// The first candidate with the lowest loss, skipping `except` (none when it is past the end).
std::size_t Best(const std::vector<Score>& scores, std::size_t except = std::size_t(-1)) {
  std::size_t best = except == 0 ? 1 : 0;
  for (std::size_t i = 0; i < scores.size(); ++i) {
    if (i != except && scores[i].loss < scores[best].loss) best = i;
  }
  return best;
}

// Why the winner: the frames, its figures and the runner-up's.
std::string ExplainChoice(const std::vector<Candidate>& candidates,
                          const std::vector<Score>& scores, std::size_t best,
                          const Frames& frames) {
  std::string choice = Describe(candidates[best]);
  if (candidates.size() == 1) return choice + ": the largest size that fits";
  const std::size_t second = Best(scores, best);
  return choice + FormatLine(": seen at %dx%d and %dx%d, color error %.1f and structure %.3f, "
                             "against %.1f and %.3f for %s",
                             frames.near.width, frames.near.height, frames.far.width,
                             frames.far.height, scores[best].error, scores[best].ssim,
                             scores[second].error, scores[second].ssim,
                             Describe(candidates[second]).c_str());
}

}  // namespace

FitOutcome SearchCandidates(const RgbImage& image, Extent sizes_within, const FitOptions& options) {
  std::vector<Candidate> candidates =
      MakeCandidates(image, PlanSizes(image, sizes_within, options), options);
  const Frames frames = ChooseFrames(image, candidates);
  const std::vector<Score> scores = ScoreCandidates(image, candidates, frames);
  const std::size_t best = Best(scores);
  std::string choice = ExplainChoice(candidates, scores, best, frames);
  // Kept as made: a front end offers them without quantizing again.
  std::vector<FitCandidate> considered;
  considered.reserve(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    considered.push_back({c.size, c.colors, c.image, !c.placement.resampled, scores[i].error,
                          scores[i].ssim, scores[i].loss, i == best});
  }
  FitOutcome outcome = ToOutcome(std::move(candidates[best]), std::move(choice));
  outcome.candidates = std::move(considered);
  return outcome;
}

}  // namespace palvex::fit
