#include "fit_cli/run_fit.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fit/fit_image.h"
#include "fit/indexed_rgb.h"
#include "fit_cli/fit_arguments.h"
#include "fit_cli/fit_report.h"
#include "fit_cli/preview_image.h"
#include "cli_shared/staged_outputs.h"
#include "cli_shared/terminal_view.h"
#include "im0/image_text.h"
#include "im0/layout.h"
#include "image/data_size.h"
#include "image/open_file.h"
#include "platform/console.h"
#include "platform/standard_streams.h"
#include "platform/wide_text.h"
#include "png/read_png_rgba.h"
#include "png/write_indexed_png.h"
#include "png/write_rgb_png.h"

namespace palvex {
namespace {

using platform::Print;
using platform::Stream;

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

bool IsStandardStream(const std::wstring& path) { return path == L"-"; }

std::wstring DisplayName(const std::wstring& path, const wchar_t* stream_name) {
  return IsStandardStream(path) ? std::wstring(stream_name) : path;
}

// Reads the input PNG from its file or from standard input.
bool ReadInput(const FitRequest& request, const std::wstring& name, PngSource& source) {
  const bool from_stdin = IsStandardStream(request.input_path);
  std::FILE* file = from_stdin ? platform::BinaryStandardInput()
                               : OpenFile(request.input_path.c_str(), L"rb");
  if (file == nullptr) {
    Print(Stream::kErr, L"Error... File %ls cannot be opened\n", name.c_str());
    return false;
  }
  const bool read = ReadPngRgba(file, name.c_str(), source);
  if (!from_stdin) std::fclose(file);
  if (!read) Print(Stream::kErr, L"Error... Failed to read %ls\n", name.c_str());
  return read;
}

TextFormat TextFormatOf(FitFormat format) {
  switch (format) {
    case FitFormat::kDecimal: return TextFormat::kDecimal;
    case FitFormat::kHexadecimal: return TextFormat::kHexadecimal;
    default: return TextFormat::kCommandFile;
  }
}

// The result, and the preview when asked for, written whole or not at all.
bool WriteOutputs(const FitRequest& request, IndexedImage& image, const std::wstring& name,
                  const fit::RgbImage& input, const fit::RgbImage& result) {
  std::vector<PendingOutput> outputs;
  if (request.format == FitFormat::kPng) {
    outputs.push_back({request.output_path, name,
                       [&image](std::FILE* file) { return WriteIndexedPng(file, image); }});
  } else {
    std::optional<std::string> text = Im0TextOf(image, TextFormatOf(request.format));
    if (!text) {
      Print(Stream::kErr, L"Error... Failed to write %ls\n", name.c_str());
      return false;
    }
    outputs.push_back({request.output_path, name, [text = std::move(*text)](std::FILE* file) {
                         return std::fwrite(text.data(), 1, text.size(), file) == text.size();
                       }});
  }
  if (request.preview_path) {
    outputs.push_back({*request.preview_path,
                       DisplayName(*request.preview_path, L"standard output"),
                       [&input, &result](std::FILE* file) {
                         const fit::RgbImage preview = PreviewImage(input, result);
                         return WriteRgbPng(file, preview.width, preview.height,
                                            preview.rgb.data());
                       }});
  }
  return WriteWholeOrNotAtAll(outputs);
}

std::string HexColor(fit::Rgb8 color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", color.r, color.g, color.b);
  return text;
}

}  // namespace

int RunFit(const std::vector<std::wstring>& arguments) {
  const FitArgumentDecision decision = ParseFitArguments(arguments);
  if (!decision.out_text.empty()) {
    platform::WriteBytes(Stream::kOut, platform::EncodeBytes(decision.out_text));
  }
  if (!decision.err_text.empty()) {
    platform::WriteBytes(Stream::kErr, platform::EncodeBytes(decision.err_text));
  }
  if (!decision.request) return decision.exit_status;
  const FitRequest& request = *decision.request;
  const std::wstring input_name = DisplayName(request.input_path, L"standard input");
  const std::wstring output_name = DisplayName(request.output_path, L"standard output");

  PngSource source;
  if (!ReadInput(request, input_name, source)) return kFailure;
  const std::optional<fit::Size>& size = request.options.size;
  if (size && (size->width > source.pixels.width || size->height > source.pixels.height)) {
    Print(Stream::kErr, L"Error... --size %dx%d is larger than the input (%dx%d)\n", size->width,
          size->height, source.pixels.width, source.pixels.height);
    return kFailure;
  }

  fit::Rgb8 background = request.background.color;
  std::optional<std::string> background_line;
  if (request.background.automatic) {
    const fit::BackgroundChoice choice = fit::ChooseBackground(source.pixels);
    background = choice.color;
    background_line = HexColor(background) + " (auto: " + choice.reason + ")";
  } else {
    background_line = HexColor(background);
  }
  if (!source.transparent) background_line.reset();
  const fit::RgbImage flattened = fit::Flatten(source.pixels, background);

  // The conversion commands' own image of the file, when they read it: the engine writes
  // exactly it when the image fits as it is.
  const IndexedImage* converted =
      source.indexed_available && !source.transparent ? &source.indexed : nullptr;
  std::string error;
  std::optional<fit::FitOutcome> fitted =
      fit::FitImage(flattened, request.options, error, converted);
  if (!fitted) {
    Print(Stream::kErr, L"Error... %ls\n", platform::DecodeBytes(error).c_str());
    return kFailure;
  }
  IndexedImage& image = fitted->image;
  // The engine's promise, checked where a broken one would cost the user a device command.
  if (image.color_num < 1 || image.color_num > 256 || DataSize(image) > request.options.budget ||
      image.width < 1 || image.height < 1 || image.width > im0::kMaxSide ||
      image.height > im0::kMaxSide) {
    Print(Stream::kErr, L"Error... The fitted image does not meet the budget of %lld bytes\n",
          static_cast<long long>(request.options.budget));
    return kFailure;
  }

  const fit::RgbImage shown = fit::ExpandIndexed(image);
  if (!WriteOutputs(request, image, output_name, flattened, shown)) return kFailure;
  if (!request.quiet) {
    FitReportFacts facts;
    facts.input_name = input_name;
    facts.source = &source;
    facts.background = background_line;
    facts.result = &image;
    facts.bytes = DataSize(image);
    facts.budget = request.options.budget;
    facts.mean_oklab_error = fitted->mean_oklab_error;
    facts.luma_ssim = fitted->luma_ssim;
    facts.choice = fitted->choice;
    facts.output_name = output_name;
    const std::wstring report = FitReport(facts);
    platform::WriteBytes(Stream::kErr, platform::EncodeBytes(report));
  }
  if (request.show) {
    // Standard output may already carry the result or the preview; the picture then goes
    // with the report.
    const bool stdout_taken = IsStandardStream(request.output_path) ||
                              (request.preview_path && IsStandardStream(*request.preview_path));
    platform::WriteBytes(stdout_taken ? Stream::kErr : Stream::kOut, TerminalView(shown));
  }
  return kSuccess;
}

}  // namespace palvex
