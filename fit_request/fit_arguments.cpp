/*
 * Turns the arguments of the fit command into a FitRequest, or into the one problem to report.
 * Both entry points pass the option table and Settle to DecideCommand. The steps of Settle each
 * take some of the scanned options, check them and write into the same request, and the first
 * problem stops them. They share state through that request: SettleOutputs reads the format that
 * SettleFormat stored, so the format has to come first. An absent option either gets a default
 * word that runs through the same check or leaves its field as FitRequest initialises it.
 */
#include "fit_request/fit_arguments.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "cli_shared/version_text.h"
#include "cli_shared/option_scan.h"
#include "fit_request/background_color.h"
#include "fit_request/fit_help_text.h"
#include "fit_request/palette_option.h"
#include "im0/layout.h"
#include "platform/wide_text.h"

namespace palvex {
namespace {

using platform::DecodeBytes;

constexpr std::string_view kCommand = "palvex fit";

// Each option's value is an index, both into kOptions and into the values of ScannedOptions. A new
// option needs its name here and its row at the same place in kOptions: swapped rows would still
// compile, but one option's text would then be read as another's. kOptionCount stays last, as it
// gives the table its length.
enum Option {
  kOutput, kFormat, kBudget, kSize, kColors, kBackground, kDither, kPreview,
  kShow, kQuiet, kHelp, kVersion, kRecursive, kJobs, kJson, kPalette, kSharedPalette,
  kDownscale, kInvert, kRotate, kFlip, kTrim,
  kOptionCount
};

// In the order of Option.
constexpr std::array<OptionSpec, kOptionCount> kOptions = {{
    {"--output", 'o', true}, {"--format", 0, true}, {"--budget", 0, true},
    {"--size", 0, true}, {"--colors", 0, true}, {"--background", 0, true},
    {"--dither", 0, true}, {"--preview", 0, true}, {"--show", 0, false},
    {"--quiet", 'q', false}, {"--help", 'h', false}, {"--version", 0, false},
    {"--recursive", 'r', false}, {"--jobs", 'j', true}, {"--json", 0, true},
    {"--palette", 0, true}, {"--shared-palette", 0, false}, {"--downscale", 0, true},
    {"--invert", 0, false}, {"--rotate", 0, true}, {"--flip", 0, true},
    {"--trim", 0, false},
}};

// Threads beyond this buy nothing on any machine a batch of icons meets.
constexpr std::int64_t kMaxJobs = 256;

using Reading = WholeNumber::Reading;

// "NAME VALUE is out of range (RANGE)": a number, but beyond any the option could take.
Problem OutOfRange(std::string_view name, const std::string& value, std::string_view range) {
  return Problem(std::string(name) + " " + value + " is out of range (" + std::string(range) +
                 ")")
      .About(std::string(name));
}

// The value of a numeric option: refused when it is no whole number, or one beyond 64 bits,
// whose problem names the option's `range`. The option checks its own range after.
Expected<std::int64_t> NumberOption(std::string_view name, const std::string& value,
                                    std::string_view range) {
  // Three outcomes: for --colors, 99999999999999999999 is beyond 64 bits and gets the message with
  // the range, abc is refused as no whole number, and 300 is returned as read, so that
  // SettleColors can refuse it in its own words.
  const WholeNumber read = ReadWholeNumber(value);
  if (read.reading == Reading::kOutOfRange) return OutOfRange(name, value, range);
  if (read.reading != Reading::kNumber) {
    return Problem(std::string(name) + " " + value + " is not a whole number")
        .About(std::string(name));
  }
  return read.value;
}

// "WxH" (or "WXH") read: whether it is a size, and whether each side is one at all.
struct SizeText {
  bool is_size = false;   // "WxH", each side a whole number of any size
  bool in_range = false;  // and each side one an Extent holds, not negative
  Extent extent;          // when in_range
};

// Splits at the first x of either case and reads both sides as whole numbers. The result keeps
// apart a text that is no size, a size with a side too large or negative, and an Extent that
// SettleSizes still has to check against the limits.
SizeText ParseSize(std::string_view text) {
  const std::size_t cross = text.find_first_of("xX");
  if (cross == std::string_view::npos) return {};
  const WholeNumber width = ReadWholeNumber(text.substr(0, cross));
  const WholeNumber height = ReadWholeNumber(text.substr(cross + 1));
  // Tested before the range, so that a side beyond 64 bits still counts as a size:
  // 16x99999999999999999999 is out of range, not malformed.
  if (width.reading == Reading::kNotANumber || height.reading == Reading::kNotANumber) return {};
  const auto held = [](const WholeNumber& side) {
    // 1 << 30 is 1073741824, which fits an int32_t, so the casts below lose nothing. Zero passes
    // here because SettleSizes has its own message for a size without pixels.
    return side.reading == Reading::kNumber && side.value >= 0 && side.value <= 1 << 30;
  };
  if (!held(width) || !held(height)) return {true, false, {}};
  return {true, true,
          Extent{static_cast<std::int32_t>(width.value), static_cast<std::int32_t>(height.value)}};
}

// --palette and --shared-palette.
Expected<void> SettlePalette(const ScannedOptions& given, FitRequest& request) {
  FitSettings& settings = request.settings;
  const auto& options = given.values;
  // Stored before the early return below, so that --shared-palette alone takes effect.
  settings.shared_palette = options[kSharedPalette].has_value();
  if (!options[kPalette]) return {};
  // A palette given is already one for every input; sharing would have to overrule it.
  if (settings.shared_palette) {
    return Problem("--palette and --shared-palette cannot be used together").About("--palette");
  }
  Expected<std::vector<Rgb8>> palette = ReadPaletteOption(*options[kPalette]);
  if (!palette) return std::move(palette).problem().About("--palette");
  settings.options.palette = std::move(*palette);
  return {};
}

// The value of an option that takes one of a few words, or "NAME VALUE is not one of ..." with
// the words in the order given.
template <typename Choice>
Expected<Choice> OneOf(std::string_view name, const std::string& value,
                       std::initializer_list<std::pair<std::string_view, Choice>> words) {
  // Builds the list of words while it searches, so that a value matching none of them has the
  // whole list ready for its message. The match is exact, case included: --flip Up fails with
  // "--flip Up is not one of none, horizontal, vertical".
  std::string listed;
  for (const auto& [word, choice] : words) {
    if (word == value) return choice;
    listed += (listed.empty() ? "" : ", ") + std::string(word);
  }
  return Problem(std::string(name) + " " + value + " is not one of " + listed)
      .About(std::string(name));
}

// --format.
Expected<void> SettleFormat(const ScannedOptions& given, FitRequest& request) {
  // A missing option becomes the word cmd and takes the same path as a given one, so the default
  // has to be one of the words listed here.
  const Expected<FitFormat> format =
      OneOf<FitFormat>("--format", given.values[kFormat].value_or("cmd"),
                       {{"cmd", FitFormat::kCommandFile},
                        {"hex", FitFormat::kHexadecimal},
                        {"dec", FitFormat::kDecimal},
                        {"png", FitFormat::kPng},
                        {"c", FitFormat::kCSource}});
  if (!format) return format.problem();
  request.settings.format = *format;
  return {};
}

// --budget and --size.
Expected<void> SettleSizes(const ScannedOptions& given, FitRequest& request) {
  FitSettings& settings = request.settings;
  const auto& options = given.values;
  if (options[kBudget]) {
    const std::string& budget = *options[kBudget];
    // NumberOption only refuses what is no whole number or needs more than 64 bits; the two checks
    // that follow keep the budget between kSmallestDataBytes and kMaxDataBytes, both included. The
    // range text passed here is used just for the 64-bit case.
    const Expected<std::int64_t> value =
        NumberOption("--budget", budget,
                     std::to_string(im0::kSmallestDataBytes) + " to " +
                         std::to_string(im0::kMaxDataBytes));
    if (!value) return value.problem();
    if (*value < im0::kSmallestDataBytes) {
      return Problem("--budget " + budget +
                     " cannot hold any image: the IM0 data of one pixel takes " +
                     std::to_string(im0::kSmallestDataBytes) + " bytes")
          .About("--budget");
    }
    if (*value > im0::kMaxDataBytes) {
      return Problem("--budget " + budget + " is above " + std::to_string(im0::kMaxDataBytes) +
                     ", the largest size IM0 data can state")
          .About("--budget");
    }
    settings.options.budget = *value;
  }
  if (options[kSize]) {
    const std::string& size = *options[kSize];
    const SizeText read = ParseSize(size);
    if (!read.is_size) return Problem("--size " + size + " is not WxH, e.g. 16x16").About("--size");
    // 3000000000x16 ends here, as its width is above 1073741824; so does a side read as negative.
    // 0x16 goes on to the next check.
    if (!read.in_range) {
      return OutOfRange("--size", size, "each side 1 to " + std::to_string(im0::kMaxSide));
    }
    const Extent value = read.extent;
    if (value.width < 1 || value.height < 1) {
      return Problem("--size " + size + " has no pixels").About("--size");
    }
    if (value.width > im0::kMaxSide || value.height > im0::kMaxSide) {
      const std::string side = std::to_string(im0::kMaxSide);
      return Problem("--size " + size + " is larger than IM0 allows (" + side + "x" + side + ")")
          .About("--size");
    }
    settings.options.size = value;
  }
  return {};
}

// --colors, --background, --dither and --downscale.
Expected<void> SettleColors(const ScannedOptions& given, FitRequest& request) {
  FitSettings& settings = request.settings;
  const auto& options = given.values;
  if (options[kColors]) {
    const std::string& colors = *options[kColors];
    const Expected<std::int64_t> value = NumberOption("--colors", colors, "1 to 256");
    if (!value) return value.problem();
    if (*value < 1 || *value > 256) {
      return Problem("--colors " + colors + " is not between 1 and 256").About("--colors");
    }
    settings.options.colors = static_cast<int>(*value);
  }
  if (options[kBackground]) {
    const std::string& background = *options[kBackground];
    const auto value = ParseBackground(background);
    if (!value) {
      return Problem("--background " + background +
                     " is not #rrggbb, a color name (see --help) or auto")
          .About("--background");
    }
    settings.background = *value;
  }
  // --dither and --downscale are settled even when absent, through the default words none and
  // detail, which overwrite what the options held.
  const Expected<fit::Dither> dither =
      OneOf<fit::Dither>("--dither", options[kDither].value_or("none"),
                         {{"none", fit::Dither::kNone}, {"diffusion", fit::Dither::kDiffusion}});
  if (!dither) return dither.problem();
  settings.options.dither = *dither;
  const Expected<fit::Downscale> downscale = OneOf<fit::Downscale>(
      "--downscale", options[kDownscale].value_or("detail"),
      {{"detail", fit::Downscale::kDetail}, {"area", fit::Downscale::kArea}});
  if (!downscale) return downscale.problem();
  settings.options.downscale = *downscale;
  return {};
}

// --trim, --invert, --rotate and --flip.
Expected<void> SettleTransform(const ScannedOptions& given, FitRequest& request) {
  fit::Transform& transform = request.settings.transform;
  const auto& options = given.values;
  request.settings.trim = options[kTrim].has_value();
  transform.invert = options[kInvert].has_value();
  // The words are compared as text, not as numbers, so 090 and 360 are refused although each would
  // name a turn.
  const Expected<fit::Rotation> rotation =
      OneOf<fit::Rotation>("--rotate", options[kRotate].value_or("0"),
                           {{"0", fit::Rotation::k0},
                            {"90", fit::Rotation::k90},
                            {"180", fit::Rotation::k180},
                            {"270", fit::Rotation::k270}});
  if (!rotation) return rotation.problem();
  transform.rotation = *rotation;
  const Expected<fit::Flip> flip = OneOf<fit::Flip>(
      "--flip", options[kFlip].value_or("none"),
      {{"none", fit::Flip::kNone},
       {"horizontal", fit::Flip::kHorizontal},
       {"vertical", fit::Flip::kVertical}});
  if (!flip) return flip.problem();
  transform.flip = *flip;
  return {};
}

// --jobs.
Expected<void> SettleJobs(const ScannedOptions& given, FitRequest& request) {
  // Leaves jobs at 0, which stands for one per core; a 0 typed by the user is refused below, as
  // the range starts at 1.
  if (!given.values[kJobs]) return {};
  const std::string& jobs = *given.values[kJobs];
  const Expected<std::int64_t> value =
      NumberOption("--jobs", jobs, "1 to " + std::to_string(kMaxJobs));
  if (!value) return value.problem();
  if (*value < 1 || *value > kMaxJobs) {
    return Problem("--jobs " + jobs + " is not between 1 and " + std::to_string(kMaxJobs))
        .About("--jobs");
  }
  request.settings.jobs = static_cast<int>(*value);
  return {};
}

// The input files.
Expected<void> SettleInputs(const ScannedOptions& given, FitRequest& request) {
  if (!given.input || given.input->empty()) return Problem("Input file is not specified");
  // std::exchange returns the old value: the first - finds false and passes, the second finds true
  // and is refused. The && keeps other names from setting the flag.
  bool standard_input = false;
  for (const std::string& input : given.inputs) {
    if (input.empty()) return Problem("Input file is not specified");
    // Standard input holds one file.
    if (input == "-" && std::exchange(standard_input, true)) {
      return Problem("- (standard input) is given more than once").About("-");
    }
    request.input_paths.push_back(DecodeBytes(input));
  }
  return {};
}

// -o, --preview and --json, after the format (which names the default output) and the inputs.
Expected<void> SettleOutputs(const ScannedOptions& given, FitRequest& request) {
  FitSettings& settings = request.settings;
  const auto& options = given.values;
  // The text, given or default, is kept as a plain string because the clash checks below compare
  // it with the other options' texts.
  const std::string output = options[kOutput].value_or(
      settings.format == FitFormat::kPng       ? "a.png"
      : settings.format == FitFormat::kCSource ? "a.c"
                                               : "a.txt");
  request.output_path = DecodeBytes(output);
  request.output_given = options[kOutput].has_value();
  // Two of them would land in one file, or mixed on one stream.
  const auto same_place = [](const char* first, const char* second, const std::string& path) {
    return Problem(std::string(first) + " and " + second + " cannot both be " +
                   (path == "-" ? std::string("standard output") : path))
        .About(second);
  };
  // A batch without -o writes into the current folder, not into the default file.
  const bool output_named = request.output_given || given.inputs.size() == 1;
  if (options[kPreview]) {
    const std::string& preview = *options[kPreview];
    // The default name counts too: one input with --preview a.txt, no -o and the default format is
    // refused, since the result would go to a.txt as well. With several inputs and no -o this
    // check is skipped.
    if (output_named && preview == output) return same_place("--output", "--preview", output);
    request.preview_path = DecodeBytes(preview);
  }
  if (options[kJson]) {
    const std::string& json = *options[kJson];
    if (output_named && json == output) return same_place("--output", "--json", output);
    // Runs whatever the number of inputs. The comparison with an optional also holds when
    // --preview is absent: an empty one equals no string.
    if (json == options[kPreview]) return same_place("--preview", "--json", json);
    settings.json_path = DecodeBytes(json);
  }
  return {};
}

// Turns the option values into a request.
Expected<void> Settle(const ScannedOptions& given, FitRequest& request) {
  // In this order: of several problems on one line, the earliest step's is the one reported.
  for (const auto step : {SettleFormat, SettleSizes, SettleColors, SettleTransform, SettleJobs,
                          SettlePalette, SettleInputs, SettleOutputs}) {
    // A step that fails may have left earlier writes in request, so the request is only meaningful
    // when no problem is returned.
    if (Expected<void> settled = step(given, request); !settled) return settled;
  }
  FitSettings& settings = request.settings;
  const auto& options = given.values;
  settings.show = options[kShow].has_value();
  settings.quiet = options[kQuiet].has_value();
  settings.recursive = options[kRecursive].has_value();
  return {};
}

}  // namespace

FitArgumentDecision ParseFitArguments(const std::vector<std::wstring>& arguments) {
  // kHelp and kVersion tell DecideCommand which rows of kOptions are those two options; Settle is
  // passed as a function that turns the scanned options into a FitRequest.
  return DecideCommand<FitRequest>(arguments, kOptions, kCommand, kHelp, kVersion, kFitHelpText,
                                   VersionText, Settle, /*many_inputs=*/true);
}

FitArgumentDecision ParseFitArgumentsWithoutHelp(const std::vector<std::wstring>& arguments) {
  // Differs from ParseFitArguments in the empty help text alone, so both calls must change
  // together to keep accepting the same command lines.
  return DecideCommand<FitRequest>(arguments, kOptions, kCommand, kHelp, kVersion, {},
                                   VersionText, Settle, /*many_inputs=*/true);
}

}  // namespace palvex
