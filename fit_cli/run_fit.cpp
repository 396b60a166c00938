#include "fit_cli/run_fit.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "fit/fit_image.h"
#include "fit/quality.h"
#include "fit_cli/fit_arguments.h"
#include "fit_cli/fit_report.h"
#include "fit_cli/indexed_rgb.h"
#include "fit_cli/preview_image.h"
#include "fit_cli/terminal_view.h"
#include "im0/encode_im0.h"
#include "im0/text_encodings.h"
#include "image/data_size.h"
#include "im0/layout.h"
#include "image/open_file.h"
#include "image/reduce_colors.h"
#include "platform/console.h"
#include "platform/local_time.h"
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

// Reads the input PNG from its file or from standard input, reduced to the working size but
// never below the size asked for.
bool ReadInput(const FitRequest& request, const std::wstring& name, PngSource& source) {
  const bool from_stdin = IsStandardStream(request.input_path);
  std::FILE* file = from_stdin ? platform::BinaryStandardInput()
                               : OpenFile(request.input_path.c_str(), L"rb");
  if (file == nullptr) {
    Print(Stream::kErr, L"Error... File %ls cannot be opened\n", name.c_str());
    return false;
  }
  const std::optional<fit::Size>& size = request.options.size;
  const Extent at_least = size ? Extent{size->width, size->height} : Extent{};
  const bool read = ReadPngRgba(file, name.c_str(), source, at_least);
  if (!from_stdin) std::fclose(file);
  if (!read) Print(Stream::kErr, L"Error... Failed to read %ls\n", name.c_str());
  return read;
}

// The fit, or the image as it is when that already meets every request: then the output is
// byte for byte what p2c, p2h and p2d write.
struct Fitted {
  IndexedImage image;
  fit::RgbImage reference;  // what the quality figures compare with
  double mean_oklab_error = 0;
  double luma_ssim = 1;
  std::string choice;
};

std::optional<Fitted> LosslessFit(const PngSource& source, const FitRequest& request,
                                  const fit::RgbImage& flattened) {
  if (!source.indexed_available || source.transparent) return std::nullopt;
  const IndexedImage& indexed = source.indexed;
  if (indexed.width > im0::kMaxSide || indexed.height > im0::kMaxSide) return std::nullopt;
  std::int32_t used = 0;
  for (const std::int32_t flag : indexed.used) used += flag == 1;
  if (used > 256) return std::nullopt;  // ReducePalette would refuse it
  const std::optional<fit::Size>& size = request.options.size;
  if (size && (size->width != indexed.width || size->height != indexed.height)) {
    return std::nullopt;
  }
  if (request.options.colors && *request.options.colors != used) return std::nullopt;

  Fitted fitted;
  fitted.image = indexed;
  ReducePalette(fitted.image);
  if (DataSize(fitted.image) > request.options.budget) return std::nullopt;
  fitted.reference = flattened;
  const fit::RgbImage shown = ExpandIndexed(fitted.image);
  fitted.mean_oklab_error = fit::MeanOklabError(flattened, shown);
  fitted.luma_ssim = fit::LumaSsim(flattened, shown);
  fitted.choice = "the image fits as it is: its own size and colors, without loss";
  return fitted;
}

// Opens an output: the file, or standard output for "-".
std::FILE* OpenOutput(const std::wstring& path, const wchar_t* mode) {
  if (IsStandardStream(path)) return platform::BinaryStandardOutput();
  return OpenFile(path.c_str(), mode);
}

// Writes, flushes and closes (a file; standard output stays open). False on any failure.
bool FinishOutput(const std::wstring& path, std::FILE* file, bool written) {
  if (std::fflush(file) != 0 || std::ferror(file) != 0) written = false;
  if (!IsStandardStream(path) && std::fclose(file) != 0) written = false;
  return written;
}

bool WriteResult(const FitRequest& request, IndexedImage& image, const std::wstring& name) {
  const bool png = request.format == FitFormat::kPng;
  std::string text;
  if (!png) {
    const std::optional<Im0Data> data = EncodeIm0(image);
    if (!data) return false;
    TextFormat format = TextFormat::kCommandFile;
    if (request.format == FitFormat::kDecimal) format = TextFormat::kDecimal;
    if (request.format == FitFormat::kHexadecimal) format = TextFormat::kHexadecimal;
    std::tm local_time{};
    if (format == TextFormat::kCommandFile) platform::LocalTime(std::time(nullptr), local_time);
    text = FormatIm0Text(*data, format, local_time);
  }
  std::FILE* file = OpenOutput(request.output_path, png ? L"wb" : L"w");
  if (file == nullptr) {
    Print(Stream::kErr, L"Error... File %ls cannot be opened\n", name.c_str());
    return false;
  }
  bool written = png ? WriteIndexedPng(file, image)
                     : std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return FinishOutput(request.output_path, file, written);
}

bool WritePreview(const std::wstring& path, const fit::RgbImage& input,
                  const fit::RgbImage& result) {
  const std::wstring name = DisplayName(path, L"standard output");
  std::FILE* file = OpenOutput(path, L"wb");
  if (file == nullptr) {
    Print(Stream::kErr, L"Error... File %ls cannot be opened\n", name.c_str());
    return false;
  }
  const fit::RgbImage preview = PreviewImage(input, result);
  const bool written =
      WriteRgbPng(file, preview.width, preview.height, preview.rgb.data());
  if (!FinishOutput(path, file, written)) {
    Print(Stream::kErr, L"Error... Failed to write %ls\n", name.c_str());
    return false;
  }
  return true;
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
  if (size && (size->width > source.width || size->height > source.height)) {
    Print(Stream::kErr, L"Error... --size %dx%d is larger than the input (%dx%d)\n", size->width,
          size->height, source.width, source.height);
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

  std::optional<Fitted> fitted = LosslessFit(source, request, flattened);
  if (!fitted) {
    std::string error;
    std::optional<fit::FitOutcome> outcome = fit::FitImage(flattened, request.options, error);
    if (!outcome) {
      Print(Stream::kErr, L"Error... %ls\n", platform::DecodeBytes(error).c_str());
      return kFailure;
    }
    fitted.emplace();
    fitted->image = std::move(outcome->image);
    fitted->reference = std::move(outcome->reference);
    fitted->mean_oklab_error = outcome->mean_oklab_error;
    fitted->luma_ssim = outcome->luma_ssim;
    fitted->choice = std::move(outcome->choice);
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

  if (!WriteResult(request, image, output_name)) {
    Print(Stream::kErr, L"Error... Failed to write %ls\n", output_name.c_str());
    return kFailure;
  }
  const fit::RgbImage shown = ExpandIndexed(image);
  if (request.preview_path && !WritePreview(*request.preview_path, flattened, shown)) {
    return kFailure;
  }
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
