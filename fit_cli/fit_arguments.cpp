#include "fit_cli/fit_arguments.h"

#include <CLI/CLI.hpp>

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

// The values as given; an option that was not given is empty.
struct RawOptions {
  std::string input;
  std::optional<std::string> output, format, budget, size, colors, background, dither, preview;
};

// Turns the option values into a request; an empty message means success.
std::string Settle(const RawOptions& raw, FitRequest& request) {
  const std::string format = raw.format.value_or("cmd");
  const std::string dither = raw.dither.value_or("none");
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

  if (raw.budget) {
    const std::string& budget = *raw.budget;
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

  if (raw.size) {
    const std::string& size = *raw.size;
    const auto value = ParseSize(size);
    if (!value) return "--size " + size + " is not WxH, e.g. 16x16";
    if (value->width < 1 || value->height < 1) return "--size " + size + " has no pixels";
    if (value->width > 255 || value->height > 255) {
      return "--size " + size + " is larger than IM0 allows (255x255)";
    }
    request.options.size = *value;
  }

  if (raw.colors) {
    const std::string& colors = *raw.colors;
    const auto value = ParseNumber(colors);
    if (!value) return "--colors " + colors + " is not a whole number";
    if (*value < 1 || *value > 256) return "--colors " + colors + " is not between 1 and 256";
    request.options.colors = static_cast<int>(*value);
  }

  if (raw.background) {
    const std::string& background = *raw.background;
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

  if (raw.input.empty()) return "Input file is not specified";
  request.input_path = DecodeBytes(raw.input);
  if (raw.output) {
    if (raw.output->empty()) return "--output is empty";
    request.output_path = DecodeBytes(*raw.output);
  } else {
    request.output_path = request.format == FitFormat::kPng ? L"a.png" : L"a.txt";
  }
  if (raw.preview) {
    if (raw.preview->empty()) return "--preview is empty";
    request.preview_path = DecodeBytes(*raw.preview);
    if (*request.preview_path == L"-" && request.output_path == L"-") {
      return "--output and --preview cannot both be standard output";
    }
  }
  return {};
}

}  // namespace

FitArgumentDecision ParseFitArguments(const std::vector<std::wstring>& arguments) {
  // CLI11 takes byte strings: each entry goes over as the bytes it came from and its values
  // come back losslessly, whatever they hold.
  std::vector<std::string> entries;
  for (std::size_t i = 1; i < arguments.size(); ++i) entries.push_back(EncodeBytes(arguments[i]));
  std::vector<const char*> argv;
  for (const std::string& entry : entries) argv.push_back(entry.c_str());

  CLI::App app("palvex fit", "palvex fit");
  app.set_help_flag();  // help and version are answered here, in palvex's own words
  bool help = false;
  bool version = false;
  FitRequest request;
  RawOptions raw;
  std::string values[8];
  std::optional<std::string>* const slots[8] = {&raw.output, &raw.format, &raw.budget,
                                                &raw.size, &raw.colors, &raw.background,
                                                &raw.dither, &raw.preview};
  const char* const names[8] = {"-o,--output", "--format", "--budget", "--size",
                                "--colors", "--background", "--dither", "--preview"};
  CLI::Option* options[8] = {};
  for (int i = 0; i < 8; ++i) options[i] = app.add_option(names[i], values[i]);
  app.add_flag("--show", request.show);
  app.add_flag("-q,--quiet", request.quiet);
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  app.add_option("input", raw.input);
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& error) {
    return Fail(error.what());
  }
  if (help) return Finish(std::wstring(kFitHelpText));
  if (version) return Finish(VersionText());

  for (int i = 0; i < 8; ++i) {
    if (options[i]->count() != 0) *slots[i] = values[i];
  }
  const std::string problem = Settle(raw, request);
  if (!problem.empty()) return Fail(problem);
  return FitArgumentDecision{std::move(request), {}, {}, 0};
}

}  // namespace palvex
