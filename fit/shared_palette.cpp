#include "fit/shared_palette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <map>
#include <utility>

#include "fit/budget.h"
#include "fit/fit_image.h"
#include "fit/fixed_palette.h"
#include "fit/oklab.h"
#include "fit/quantize.h"
#include "fit/shrink.h"

namespace palvex::fit {
namespace {

// Bounds for large sets, where the work would grow with every image and colour.
// The candidates come from at most this many images, spread evenly over the set.
constexpr std::size_t kSampledImages = 32;
// At most this many candidate colours: the subset search weighs each against every colour.
constexpr std::size_t kMostCandidates = 256;
// At most this many colours of the set are weighed apiece; beyond, colours alike in all but
// their lowest bits are merged into their weighted mean.
constexpr std::size_t kMostPooledColors = 8192;

// The colours with the lowest `drop` bits of each channel ignored, each group one colour (its
// weighted mean) carrying the group's weight; in the order of the groups.
std::vector<WeightedColor> Merged(const std::vector<WeightedColor>& colors, int drop) {
  struct Sum {
    double weight = 0, r = 0, g = 0, b = 0;
  };
  std::map<std::uint32_t, Sum> groups;
  for (const WeightedColor& c : colors) {
    Sum& sum = groups[PackRgb({std::uint8_t(c.rgb.r >> drop), std::uint8_t(c.rgb.g >> drop),
                            std::uint8_t(c.rgb.b >> drop)})];
    sum.weight += c.weight;
    sum.r += c.weight * c.rgb.r;
    sum.g += c.weight * c.rgb.g;
    sum.b += c.weight * c.rgb.b;
  }
  std::vector<WeightedColor> merged;
  for (const auto& group : groups) {
    const Sum& sum = group.second;  // not a binding: clang 14 cannot capture one in a lambda
    const auto mean = [&](double v) {
      return static_cast<std::uint8_t>(std::lround(v / sum.weight));
    };
    merged.push_back({{mean(sum.r), mean(sum.g), mean(sum.b)}, sum.weight});
  }
  return merged;
}

// The colours of every image, each image weighing 1 in all; one entry per colour, in value
// order.
std::vector<WeightedColor> PooledColors(const std::vector<RgbImage>& images) {
  std::vector<WeightedColor> all;
  for (const RgbImage& image : images) {
    const double pixels = double(image.width) * double(image.height);
    for (WeightedColor c : CountColors(image)) all.push_back({c.rgb, c.weight / pixels});
  }
  std::stable_sort(all.begin(), all.end(), [](const WeightedColor& x, const WeightedColor& y) {
    return PackRgb(x.rgb) < PackRgb(y.rgb);
  });
  std::vector<WeightedColor> merged;
  for (const WeightedColor& c : all) {
    if (!merged.empty() && merged.back().rgb == c.rgb) {
      merged.back().weight += c.weight;
    } else {
      merged.push_back(c);
    }
  }
  for (int drop = 1; merged.size() > kMostPooledColors && drop < 8; ++drop) {
    std::vector<WeightedColor> coarser = Merged(merged, drop);
    if (coarser.size() <= kMostPooledColors || drop == 7) return coarser;
  }
  return merged;
}

// Every image's pixels in one row, each image repeated so that all weigh about the same: what
// the quantizer sees when it chooses for the whole set at once.
RgbImage Strip(const std::vector<RgbImage>& images) {
  std::size_t most = 1;
  for (const RgbImage& image : images) {
    most = std::max(most, std::size_t(image.width) * std::size_t(image.height));
  }
  RgbImage strip{0, 1, {}};
  for (const RgbImage& image : images) {
    const std::size_t pixels = std::size_t(image.width) * std::size_t(image.height);
    const std::size_t repeats = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::lround(double(most) / double(pixels))));
    for (std::size_t r = 0; r < repeats; ++r) {
      strip.rgb.insert(strip.rgb.end(), image.rgb.begin(), image.rgb.end());
    }
  }
  strip.width = static_cast<std::int32_t>(strip.rgb.size() / 3);
  return strip;
}

void AddPalette(const IndexedImage& image, std::vector<Rgb8>& pool) {
  for (std::int32_t c : image.palette) {
    if (pool.size() == kMostCandidates) return;
    const Rgb8 rgb{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)};
    if (std::find(pool.begin(), pool.end(), rgb) == pool.end()) pool.push_back(rgb);
  }
}

// The chosen colours, the one that serves most of the set first (the first of equals by
// value), so that the order depends on nothing but the colours.
std::vector<Rgb8> ByUse(const std::vector<WeightedColor>& colors, std::vector<Rgb8> palette) {
  std::vector<Lab> labs;
  for (Rgb8 c : palette) labs.push_back(ToOklab(c));
  std::vector<double> served(palette.size(), 0);
  for (const WeightedColor& c : colors) {
    const Lab lab = ToOklab(c.rgb);
    std::size_t nearest = 0;
    for (std::size_t j = 1; j < labs.size(); ++j) {
      if (SquaredDistance(lab, labs[j]) < SquaredDistance(lab, labs[nearest])) nearest = j;
    }
    served[nearest] += c.weight;
  }
  std::vector<std::size_t> order(palette.size());
  for (std::size_t j = 0; j < order.size(); ++j) order[j] = j;
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    if (served[x] != served[y]) return served[x] > served[y];
    return PackRgb(palette[x]) < PackRgb(palette[y]);
  });
  std::vector<Rgb8> ordered;
  for (std::size_t j : order) ordered.push_back(palette[j]);
  return ordered;
}

}  // namespace

std::optional<Extent> SharedFitSize(const RgbImage& input, int colors, const FitOptions& options) {
  if (options.size) {
    const Extent s = *options.size;
    if (s.width > input.width || s.height > input.height) return std::nullopt;
    if (DataBytes(std::int64_t{s.width} * s.height, colors) > options.budget) return std::nullopt;
    return s;
  }
  return LargestSize({input.width, input.height}, colors, options.budget);
}

std::vector<Rgb8> SharedPalette(const std::vector<RgbImage>& inputs, int colors,
                                const FitOptions& options) {
  std::vector<RgbImage> shrunk;
  for (const RgbImage& input : inputs) {
    if (const std::optional<Extent> size = SharedFitSize(input, colors, options)) {
      shrunk.push_back(Shrink(input, *size, nullptr, options.downscale));
    }
  }
  if (shrunk.empty()) return {};
  const std::vector<WeightedColor> pooled = PooledColors(shrunk);
  const std::size_t k = static_cast<std::size_t>(std::max(1, colors));
  std::vector<Rgb8> candidates;
  if (pooled.size() <= k) {
    for (const WeightedColor& c : pooled) candidates.push_back(c.rgb);
    return ByUse(pooled, candidates);
  }
  std::vector<RgbImage> sample;
  for (std::size_t i = 0; i < std::min(shrunk.size(), kSampledImages); ++i) {
    sample.push_back(shrunk[i * shrunk.size() / std::min(shrunk.size(), kSampledImages)]);
  }
  AddPalette(Quantize(Strip(sample), colors, Dither::kNone), candidates);
  for (const RgbImage& image : sample) {
    AddPalette(Quantize(image, colors, Dither::kNone), candidates);
  }
  std::vector<Rgb8> chosen;
  for (std::size_t j : ChooseSubset(pooled, candidates, k)) chosen.push_back(candidates[j]);
  return ByUse(pooled, chosen);
}


// The count vote for a set: ChooseSharedPalette.
namespace {

std::string Line(const char* format, auto... args) {
  char line[256];
  std::snprintf(line, sizeof line, format, args...);
  return line;
}

// The colour count most inputs' own fits choose; a tie goes to the larger count. 0 with
// `error` set when an input cannot be fitted.
int MostChosenCount(const std::vector<RgbImage>& inputs, const FitOptions& options,
                    std::string& error) {
  std::map<int, int> votes;  // colour count -> inputs that chose it
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    std::string problem;
    const std::optional<FitOutcome> alone = FitImage(inputs[i], options, problem);
    if (!alone) {
      error = Line("input %lld: %s", static_cast<long long>(i + 1), problem.c_str());
      return 0;
    }
    ++votes[alone->image.color_num];
  }
  int count = 0, most = 0;
  for (const auto& [colors, inputs_choosing] : votes) {  // ascending: equal votes keep the larger
    if (inputs_choosing >= most) {
      most = inputs_choosing;
      count = colors;
    }
  }
  return count;
}

}  // namespace

std::optional<std::vector<Rgb8>> ChooseSharedPalette(
    const std::vector<RgbImage>& flattened_inputs, const FitOptions& options,
    std::string& error) {
  if (flattened_inputs.empty()) {
    error = "--shared-palette has no inputs to share a palette";
    return std::nullopt;
  }
  if (options.palette) {
    error = "--palette and --shared-palette cannot be used together";
    return std::nullopt;
  }
  const int colors =
      options.colors ? *options.colors : MostChosenCount(flattened_inputs, options, error);
  if (colors == 0) return std::nullopt;
  for (std::size_t i = 0; i < flattened_inputs.size(); ++i) {
    const RgbImage& input = flattened_inputs[i];
    if (SharedFitSize(input, colors, options)) continue;
    if (options.size &&
        (options.size->width > input.width || options.size->height > input.height)) {
      error = Line("--size %dx%d is larger than input %lld (%dx%d)", options.size->width,
                   options.size->height, static_cast<long long>(i + 1), input.width, input.height);
    } else {
      error = Line(
          "a shared palette of %d colors does not fit the budget of %lld bytes for "
          "input %lld",
          colors, static_cast<long long>(options.budget), static_cast<long long>(i + 1));
    }
    return std::nullopt;
  }
  return SharedPalette(flattened_inputs, colors, options);
}

FitOptions WithSharedPalette(FitOptions options, std::vector<Rgb8> palette) {
  options.palette = std::move(palette);
  options.keep_whole_palette = true;
  return options;
}

}  // namespace palvex::fit
