#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "fit/budget.h"
#include "fit/fit_image.h"
#include "fit/quality.h"
#include "fit/quantize.h"
#include "fit/shrink.h"
#include "image/reduce_colors.h"

namespace palvex::fit {
namespace {

// Weight of the mean OKLab error (x100) against 1 - SSIM when candidates are compared at a
// common size: 1 point of error counts as much as this much SSIM.
constexpr double kErrorWeight = 0.01;

struct Candidate {
  Size size;
  int colors = 0;  // the colours it was allowed
  RgbImage reference;
  Quantized quantized;
  RgbImage result;
  Placement placement;  // how the reference stands for the input
};

std::string Format(const char* format, auto... args) {
  char line[512];
  std::snprintf(line, sizeof line, format, args...);
  return line;
}

std::string Describe(Size size, std::size_t colors, bool unscaled = false) {
  return Format("%dx%d with %zu color%s%s", size.width, size.height, colors,
                colors == 1 ? "" : "s", unscaled ? " (lines cut, not scaled)" : "");
}

std::string Describe(const Candidate& c) {
  return Describe(c.size, c.quantized.palette.size(), !c.placement.resampled);
}

RgbImage Render(const Quantized& q, Size size) {
  RgbImage out{size.width, size.height, {}};
  out.rgb.reserve(q.indices.size() * 3);
  for (std::int32_t j : q.indices) {
    out.rgb.push_back(q.palette[j].r);
    out.rgb.push_back(q.palette[j].g);
    out.rgb.push_back(q.palette[j].b);
  }
  return out;
}

Candidate Make(const RgbImage& input, Size size, int colors, Dither dither) {
  Candidate c{size, colors, {}, {}, {}, {}};
  c.reference = Shrink(input, size, &c.placement);
  c.quantized = Quantize(c.reference, colors, dither);
  c.result = Render(c.quantized, size);
  return c;
}

// The image's colours in order of first appearance, or nullopt beyond `limit` of them.
std::optional<std::vector<Rgb8>> ColorsInOrder(const RgbImage& image, std::size_t limit,
                                               std::vector<std::int32_t>* indices) {
  std::unordered_map<std::uint32_t, std::int32_t> seen;  // only looked up, never walked
  std::vector<Rgb8> colors;
  const std::size_t pixels = std::size_t(image.width) * std::size_t(image.height);
  if (indices) indices->resize(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = image.rgb.data() + i * 3;
    const std::uint32_t key = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    auto [it, added] = seen.try_emplace(key, static_cast<std::int32_t>(colors.size()));
    if (added) {
      if (colors.size() == limit) return std::nullopt;
      colors.push_back({p[0], p[1], p[2]});
    }
    if (indices) (*indices)[i] = it->second;
  }
  return colors;
}

FitOutcome Outcome(Candidate c, std::string choice) {
  FitOutcome out;
  IndexedImage& image = out.image;
  image.width = c.size.width;
  image.height = c.size.height;
  image.pixel_num = c.size.width * c.size.height;
  image.color_num = static_cast<std::int32_t>(c.quantized.palette.size());
  for (Rgb8 color : c.quantized.palette) {
    image.palette.push_back((std::int32_t{color.r} << 16) | (std::int32_t{color.g} << 8) | color.b);
  }
  image.pixels = std::move(c.quantized.indices);
  image.used.assign(image.palette.size(), 1);
  ReducePalette(image);  // at most 256 entries here, so it never reports
  out.mean_oklab_error = MeanOklabError(c.reference, c.result);
  out.luma_ssim = LumaSsim(c.reference, c.result);
  out.reference = std::move(c.reference);
  out.choice = std::move(choice);
  return out;
}

// How close a candidate looks to the input when both are shown in one frame. A scaled result
// is resampled into the frame (smoothly, as the eye blends enlarged pixels), a cut one is first
// put back on the input's grid. The near frame is the input's own size up to 32x32 pixels
// (beyond, the largest candidate's), so that the measure stays fast.
constexpr std::int64_t kLargestFrame = 32 * 32;

struct Score {
  double error = 0;
  double ssim = 0;
  double value = 0;  // lower is better
};

Score ScoreIn(const Candidate& c, const RgbImage& input, const RgbImage& frame_reference) {
  const RgbImage shown =
      ShowInFrame(c.result, c.placement, input, {frame_reference.width, frame_reference.height});
  Score s{MeanOklabError(frame_reference, shown), LumaSsim(frame_reference, shown), 0};
  s.value = kErrorWeight * s.error + (1 - s.ssim);
  return s;
}

}  // namespace

std::optional<FitOutcome> FitImage(const RgbImage& image, const FitOptions& options,
                                   std::string& error) {
  const Size own{image.width, image.height};
  const std::int64_t budget = options.budget;
  if (own.width < 1 || own.height < 1) {
    error = "the image has no pixels";
    return std::nullopt;
  }
  if (budget < im0::kSmallestDataBytes) {
    error = Format("a budget of %lld bytes holds no image: the smallest (1x1, 1 color) takes %lld",
                   static_cast<long long>(budget), static_cast<long long>(im0::kSmallestDataBytes));
    return std::nullopt;
  }
  if (budget > im0::kMaxDataBytes) {
    error = Format("a budget of %lld bytes is more than IM0 data can hold (%lld)",
                   static_cast<long long>(budget), static_cast<long long>(im0::kMaxDataBytes));
    return std::nullopt;
  }
  if (options.size) {
    const Size s = *options.size;
    if (s.width < 1 || s.height < 1) {
      error = Format("the size %dx%d has no pixels", s.width, s.height);
      return std::nullopt;
    }
    if (s.width > own.width || s.height > own.height) {
      error = Format("the size %dx%d is larger than the image (%dx%d): fit never enlarges", s.width,
                     s.height, own.width, own.height);
      return std::nullopt;
    }
  }
  if (options.colors && (*options.colors < 1 || *options.colors > 256)) {
    error = Format("%d colors: the count must be 1 to 256", *options.colors);
    return std::nullopt;
  }

  // Lossless: the image as it is, palette in order of first use, when nothing asks otherwise.
  const bool own_size =
      !options.size || (options.size->width == own.width && options.size->height == own.height);
  const std::int64_t own_pixels = std::int64_t{own.width} * own.height;
  std::vector<std::int32_t> indices;
  if (own_size) {
    if (auto colors = ColorsInOrder(image, 256, &indices)) {
      const int count = static_cast<int>(colors->size());
      if ((!options.colors || *options.colors >= count) && DataBytes(own_pixels, count) <= budget) {
        Candidate c{own, count, image, {std::move(*colors), std::move(indices)}, image, {}};
        return Outcome(std::move(c),
                       Format("the image as it is: %s fits in %lld bytes",
                              Describe(own, count).c_str(), static_cast<long long>(budget)));
      }
    }
  }

  if (options.size && options.colors) {
    const std::int64_t bytes =
        DataBytes(std::int64_t{options.size->width} * options.size->height, *options.colors);
    if (bytes > budget) {
      error = Format("%s takes %lld bytes, more than the budget of %lld",
                     Describe(*options.size, *options.colors).c_str(),
                     static_cast<long long>(bytes), static_cast<long long>(budget));
      return std::nullopt;
    }
    Candidate c = Make(image, *options.size, *options.colors, options.dither);
    const std::string what = Describe(c);
    return Outcome(std::move(c), what + ", as asked");
  }
  if (options.size) {
    const int colors = MostColors(*options.size, budget);
    if (colors == 0) {
      error = Format("%dx%d takes %lld bytes even in 1 color, more than the budget of %lld",
                     options.size->width, options.size->height,
                     static_cast<long long>(
                         DataBytes(std::int64_t{options.size->width} * options.size->height, 1)),
                     static_cast<long long>(budget));
      return std::nullopt;
    }
    Candidate c = Make(image, *options.size, colors, options.dither);
    const std::string choice = Describe(c) + (c.quantized.palette.size() < std::size_t(colors)
                                                  ? ": the size asked, with every color it has"
                                                  : ": the most colors that fit the size asked");
    return Outcome(std::move(c), choice);
  }
  if (options.colors) {
    const auto size = LargestSize(own, *options.colors, budget);
    if (!size) {
      error = Format("%d colors take %lld bytes even at 1x1, more than the budget of %lld",
                     *options.colors, static_cast<long long>(DataBytes(1, *options.colors)),
                     static_cast<long long>(budget));
      return std::nullopt;
    }
    Candidate c = Make(image, *size, *options.colors, options.dither);
    const std::string what = Describe(c);
    return Outcome(std::move(c), what + ": the largest size that fits the colors asked");
  }

  // The search: for each size the budget allows, the most colours that fit it. More colours
  // never give a larger size, so the sizes come largest first.
  std::vector<std::pair<Size, int>> plans;
  const bool single_color = ColorsInOrder(image, 1, nullptr).has_value();
  // One colour only for a plain image, or when the budget holds no more.
  const bool two_fit = LargestSize(own, 2, budget).has_value();
  for (int colors = single_color || !two_fit ? 1 : 2; colors <= 256; ++colors) {
    const auto size = LargestSize(own, colors, budget);
    if (!size) break;
    if (!plans.empty() && plans.back().first.width == size->width &&
        plans.back().first.height == size->height) {
      plans.back().second = colors;
    } else {
      plans.push_back({*size, colors});
    }
    if (single_color) break;
  }
  std::vector<Candidate> candidates;
  for (const auto& [size, colors] : plans) {
    candidates.push_back(Make(image, size, colors, options.dither));
    // A candidate that keeps every colour of its size is as good as that size gets; smaller
    // sizes cannot beat it.
    if (candidates.back().quantized.palette.size() < std::size_t(colors) &&
        candidates.back().reference.rgb == candidates.back().result.rgb) {
      break;
    }
  }
  // Two frames: near, where resolution shows, and far, the largest size that holds more than
  // two colours, where colour shows; each candidate is judged by its mean over both.
  const Size near = own_pixels <= kLargestFrame ? own : candidates.front().size;
  Size far = candidates.back().size;
  for (const Candidate& c : candidates) {
    if (c.colors > 2) {
      far = c.size;
      break;
    }
  }
  const RgbImage near_reference = Resize(image, near), far_reference = Resize(image, far);
  std::vector<Score> scores;
  std::size_t best = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Score a = ScoreIn(candidates[i], image, near_reference);
    const Score b = ScoreIn(candidates[i], image, far_reference);
    scores.push_back({(a.error + b.error) / 2, (a.ssim + b.ssim) / 2, (a.value + b.value) / 2});
    if (scores[i].value < scores[best].value) best = i;
  }
  std::string choice = Describe(candidates[best]);
  if (candidates.size() == 1) {
    choice += ": the largest size that fits";
  } else {
    std::size_t second = best == 0 ? 1 : 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (i != best && scores[i].value < scores[second].value) second = i;
    }
    choice += Format(
        ": seen at %dx%d and %dx%d, color error %.1f and structure %.3f, against "
        "%.1f and %.3f for %s",
        near.width, near.height, far.width, far.height, scores[best].error, scores[best].ssim,
        scores[second].error, scores[second].ssim, Describe(candidates[second]).c_str());
  }
  return Outcome(std::move(candidates[best]), choice);
}

}  // namespace palvex::fit
