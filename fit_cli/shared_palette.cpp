/*
 * Settles how many colours a set of inputs can share and builds one palette of that size from
 * them. The count comes from the options or, when they give none, from a vote in which each input
 * is first fitted alone. ChooseSharedPalette then checks that each input can take that many
 * colours before it asks the engine for the palette. WithSharedPalette puts the result into the
 * options for the later fits.
 */
#include "fit_cli/shared_palette.h"

#include <cstdio>
#include <map>
#include <utility>

#include "fit/shared_palette.h"

namespace palvex {
namespace {

// Cuts a message at 255 characters, since snprintf stops at the buffer's end.
std::string Line(const char* format, auto... args) {
  char line[256];
  std::snprintf(line, sizeof line, format, args...);
  return line;
}

// The colour count most inputs' own fits choose; a tie goes to the larger count. 0 with
// `error` set when an input cannot be fitted.
int MostChosenCount(const std::vector<fit::RgbImage>& inputs, const fit::FitOptions& options,
                    std::string& error) {
  std::map<int, int> votes;  // colour count -> inputs that chose it
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    std::string problem;
    const std::optional<fit::FitOutcome> alone = fit::FitImage(inputs[i], options, problem);
    if (!alone) {
      error = Line("input %lld: %s", static_cast<long long>(i + 1), problem.c_str());
      return 0;
    }
    ++votes[alone->image.color_num];
  }
  int count = 0, most = 0;
  for (const auto& [colors, inputs_choosing] : votes) {  // ascending: equal votes keep the larger
    // Choices of 16, 16, 32 and 32 give two votes each: 16 sets most to 2, then 32 equals it and
    // wins, so 32 is returned.
    if (inputs_choosing >= most) {
      most = inputs_choosing;
      count = colors;
    }
  }
  return count;
}

}  // namespace

std::optional<std::vector<fit::Rgb8>> ChooseSharedPalette(
    const std::vector<fit::RgbImage>& flattened_inputs, const fit::FitOptions& options,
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
  // MostChosenCount has already put its reason in error when it returns 0.
  if (colors == 0) return std::nullopt;
  for (std::size_t i = 0; i < flattened_inputs.size(); ++i) {
    const fit::RgbImage& input = flattened_inputs[i];
    if (fit::SharedFitSize(input, colors, options)) continue;
    // Tells the two causes apart by the requested size alone, to pick the message.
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
  return fit::SharedPalette(flattened_inputs, colors, options);
}

fit::FitOptions WithSharedPalette(fit::FitOptions options, std::vector<fit::Rgb8> palette) {
  options.palette = std::move(palette);
  options.keep_whole_palette = true;
  return options;
}

}  // namespace palvex
