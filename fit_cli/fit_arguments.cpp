#include "fit_cli/fit_arguments.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "cli/usage_text.h"
#include "fit_cli/background_color.h"
#include "fit_cli/fit_help_text.h"
#include "im0/layout.h"
#include "platform/wide_text.h"

namespace palvex {
namespace {

using platform::DecodeBytes;
using platform::EncodeBytes;

constexpr std::wstring_view kHint = L"Use palvex fit --help for detailed information\n";

// ---- The scan: which options were given, with what values, and the input -------------

enum Option {
  kOutput, kFormat, kBudget, kSize, kColors, kBackground, kDither, kPreview,  // take a value
  kShow, kQuiet, kHelp, kVersion,                                               // flags
  kOptionCount
};

struct OptionName {
  std::string_view long_name;
  char short_name;  // 0: none
};

constexpr std::array<OptionName, kOptionCount> kOptionNames = {{
    {"--output", 'o'}, {"--format", 0}, {"--budget", 0}, {"--size", 0}, {"--colors", 0},
    {"--background", 0}, {"--dither", 0}, {"--preview", 0}, {"--show", 0}, {"--quiet", 'q'},
    {"--help", 'h'}, {"--version", 0},
}};

bool TakesValue(int option) { return option < kShow; }

int FindLong(std::string_view name) {
  for (int option = 0; option < kOptionCount; ++option) {
    if (kOptionNames[option].long_name == name) return option;
  }
  return kOptionCount;
}

int FindShort(char name) {
  for (int option = 0; option < kOptionCount; ++option) {
    if (kOptionNames[option].short_name == name) return option;
  }
  return kOptionCount;
}

// What the command line gave, as bytes; a flag that was given holds an empty value.
struct GivenArguments {
  std::array<std::optional<std::string>, kOptionCount> options;
  std::optional<std::string> input;
};

std::string UnknownOption(std::string_view entry) {
  return std::string(entry) + " is not an option of palvex fit";
}

std::string SecondInput(std::string_view entry) {
  return "palvex fit takes one input file: " + std::string(entry) + " is one too many";
}

// Records one option; an empty message means success. A value option given twice is refused,
// since only one of its values could count; a flag may repeat.
std::string Record(GivenArguments& given, int option, std::string value) {
  const std::string name(kOptionNames[option].long_name);
  if (!TakesValue(option)) {
    given.options[option].emplace();
    return {};
  }
  if (given.options[option]) return name + " is given more than once";
  if (value.empty()) return name + " is empty";
  given.options[option] = std::move(value);
  return {};
}

// Reads the entries GNU style: "--name value", "--name=value", "-o value", "-ovalue", short
// flags bundled ("-qo value"), "--" ending the options, and "-" alone an operand (standard
// input or output). A value in a separate entry must not look like an option: "--colors -q"
// is far likelier a forgotten value than colors named "-q". An empty message means success.
std::string Scan(const std::vector<std::string>& entries, GivenArguments& given) {
  bool options_ended = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& entry = entries[i];
    // The value of `option` from the next entry.
    const auto next_value = [&](int option, std::string& value) -> std::string {
      const std::string name(kOptionNames[option].long_name);
      if (i + 1 >= entries.size()) return name + " needs a value";
      const std::string& next = entries[i + 1];
      if (next.starts_with('-') && next != "-") {
        return name + " is followed by " + next + ", which is not taken as its value (write " +
               name + "=" + next + " if it is)";
      }
      value = next;
      ++i;
      return {};
    };

    if (options_ended || entry == "-" || !entry.starts_with('-')) {
      if (given.input) return SecondInput(entry);
      given.input = entry;
    } else if (entry == "--") {
      options_ended = true;
    } else if (entry.starts_with("--")) {
      const std::size_t equals = entry.find('=');
      const std::string_view name = std::string_view(entry).substr(0, equals);
      const int option = FindLong(name);
      if (option == kOptionCount) return UnknownOption(entry);
      std::string value;
      if (equals != std::string::npos) {
        if (!TakesValue(option)) return std::string(name) + " takes no value: " + entry;
        value = entry.substr(equals + 1);
      } else if (TakesValue(option)) {
        if (std::string problem = next_value(option, value); !problem.empty()) return problem;
      }
      if (std::string problem = Record(given, option, std::move(value)); !problem.empty()) {
        return problem;
      }
    } else {
      // Short options, bundled: flags, then at most one that takes the rest as its value.
      for (std::size_t at = 1; at < entry.size(); ++at) {
        const int option = FindShort(entry[at]);
        if (option == kOptionCount) return UnknownOption(entry);
        std::string value;
        const bool takes_value = TakesValue(option);
        if (takes_value && at + 1 < entry.size()) {
          value = entry.substr(at + 1);
        } else if (takes_value) {
          if (std::string problem = next_value(option, value); !problem.empty()) return problem;
        }
        if (std::string problem = Record(given, option, std::move(value)); !problem.empty()) {
          return problem;
        }
        if (takes_value) break;
      }
    }
  }
  return {};
}

// ---- The values: what they mean ------------------------------------------------------

FitArgumentDecision Fail(const std::string& message) {
  FitArgumentDecision decision;
  decision.err_text = L"Error... " + DecodeBytes(message) + L"\n" + std::wstring(kHint);
  decision.exit_status = 1;
  return decision;
}

FitArgumentDecision Finish(std::wstring text) {
  FitArgumentDecision decision;
  decision.out_text = std::move(text);
  return decision;
}

// A whole decimal number, nothing before or after it.
std::optional<std::int64_t> ParseNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

// "WxH" (or "WXH"), each side a whole number.
std::optional<fit::Size> ParseSize(std::string_view text) {
  const std::size_t cross = text.find_first_of("xX");
  if (cross == std::string_view::npos) return std::nullopt;
  const auto width = ParseNumber(text.substr(0, cross));
  const auto height = ParseNumber(text.substr(cross + 1));
  if (!width || !height || *width < 0 || *height < 0 || *width > 1 << 30 || *height > 1 << 30) {
    return std::nullopt;
  }
  return fit::Size{static_cast<std::int32_t>(*width), static_cast<std::int32_t>(*height)};
}

// Turns the option values into a request; an empty message means success.
std::string Settle(const GivenArguments& given, FitRequest& request) {
  const auto& options = given.options;
  const std::string format = options[kFormat].value_or("cmd");
  const std::string dither = options[kDither].value_or("none");
  if (format == "cmd") {
    request.format = FitFormat::kCommandFile;
  } else if (format == "hex") {
    request.format = FitFormat::kHexadecimal;
  } else if (format == "dec") {
    request.format = FitFormat::kDecimal;
  } else if (format == "png") {
    request.format = FitFormat::kPng;
  } else {
    return "--format " + format + " is not one of cmd, hex, dec, png";
  }

  if (options[kBudget]) {
    const std::string& budget = *options[kBudget];
    const auto value = ParseNumber(budget);
    if (!value) return "--budget " + budget + " is not a whole number";
    if (*value < im0::kSmallestDataBytes) {
      return "--budget " + budget + " cannot hold any image: the IM0 data of one pixel takes " +
             std::to_string(im0::kSmallestDataBytes) + " bytes";
    }
    if (*value > im0::kMaxDataBytes) {
      return "--budget " + budget + " is above " + std::to_string(im0::kMaxDataBytes) +
             ", the largest size IM0 data can state";
    }
    request.options.budget = *value;
  }

  if (options[kSize]) {
    const std::string& size = *options[kSize];
    const auto value = ParseSize(size);
    if (!value) return "--size " + size + " is not WxH, e.g. 16x16";
    if (value->width < 1 || value->height < 1) return "--size " + size + " has no pixels";
    if (value->width > 255 || value->height > 255) {
      return "--size " + size + " is larger than IM0 allows (255x255)";
    }
    request.options.size = *value;
  }

  if (options[kColors]) {
    const std::string& colors = *options[kColors];
    const auto value = ParseNumber(colors);
    if (!value) return "--colors " + colors + " is not a whole number";
    if (*value < 1 || *value > 256) return "--colors " + colors + " is not between 1 and 256";
    request.options.colors = static_cast<int>(*value);
  }

  if (options[kBackground]) {
    const std::string& background = *options[kBackground];
    const auto value = ParseBackground(background);
    if (!value) {
      return "--background " + background +
             " is not #rrggbb, a color name (see --help) or auto";
    }
    request.background = *value;
  }

  if (dither == "none") {
    request.options.dither = fit::Dither::kNone;
  } else if (dither == "diffusion") {
    request.options.dither = fit::Dither::kDiffusion;
  } else {
    return "--dither " + dither + " is not one of none, diffusion";
  }

  if (!given.input || given.input->empty()) return "Input file is not specified";
  request.input_path = DecodeBytes(*given.input);
  const std::string output =
      options[kOutput].value_or(request.format == FitFormat::kPng ? "a.png" : "a.txt");
  request.output_path = DecodeBytes(output);
  if (options[kPreview]) {
    const std::string& preview = *options[kPreview];
    // Both would land in one file, or mixed on one stream.
    if (preview == output) {
      return "--output and --preview cannot both be " +
             (output == "-" ? std::string("standard output") : output);
    }
    request.preview_path = DecodeBytes(preview);
  }
  request.show = options[kShow].has_value();
  request.quiet = options[kQuiet].has_value();
  return {};
}

}  // namespace

FitArgumentDecision ParseFitArguments(const std::vector<std::wstring>& arguments) {
  // The scan works on the bytes each entry came from, so that values come back losslessly,
  // whatever they hold.
  std::vector<std::string> entries;
  for (std::size_t i = 2; i < arguments.size(); ++i) entries.push_back(EncodeBytes(arguments[i]));

  GivenArguments given;
  if (const std::string problem = Scan(entries, given); !problem.empty()) return Fail(problem);
  // Help and version answer whatever else the values say.
  if (given.options[kHelp]) return Finish(std::wstring(kFitHelpText));
  if (given.options[kVersion]) return Finish(VersionText());

  FitRequest request;
  if (const std::string problem = Settle(given, request); !problem.empty()) return Fail(problem);
  return FitArgumentDecision{std::move(request), {}, {}, 0};
}

}  // namespace palvex
