#include "fit_cli/fit_one_file.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "cli_shared/staged_outputs.h"
#include "cli_shared/standard_stream_path.h"
#include "image/expand_indexed.h"
#include "fit_request/fit_report.h"
#include "fit_request/fit_png_source.h"
#include "fit_cli/preview_image.h"
#include "fit_request/hex_color.h"
#include "im0/image_text.h"
#include "im0/data_size.h"
#include "platform/wide_file.h"
#include "platform/console.h"
#include "platform/error_capture.h"
#include "platform/standard_streams.h"
#include "png/read_png_rgba.h"
#include "png/write_indexed_png.h"
#include "png/write_rgb_png.h"

namespace palvex {
namespace {

using platform::Print;
using platform::Stream;

}  // namespace

bool ReadInput(const FitRequest& request, const std::wstring& name, PngSource& source) {
  const bool from_stdin = IsStandardStream(request.input_path);
  std::FILE* file = from_stdin ? platform::BinaryStandardInput()
                               : platform::WideOpen(request.input_path.c_str(), L"rb");
  if (file == nullptr) {
    Print(Stream::kErr, L"Error... File %ls cannot be opened\n", name.c_str());
    return false;
  }
  const bool read = ReadPngRgba(file, name.c_str(), source, LeastWorkingSize(request));
  if (!from_stdin) std::fclose(file);
  if (!read) Print(Stream::kErr, L"Error... Failed to read %ls\n", name.c_str());
  return read;
}

namespace {

// The result, and the preview when asked for, written whole or not at all.
bool WriteOutputs(const FitRequest& request, IndexedImage& image, const std::wstring& name,
                  const RgbImage& input, const RgbImage& result) {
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
                         const RgbImage preview = PreviewImage(input, result);
                         return WriteRgbPng(file, preview.width, preview.height,
                                            preview.rgb.data());
                       }});
  }
  return WriteWholeOrNotAtAll(outputs);
}

void Fit(const FitRequest& request, bool keep_shown, FileOutcome& facts) {
  const std::wstring input_name = DisplayName(request.input_path, L"standard input");
  const std::wstring output_name = DisplayName(request.output_path, L"standard output");
  PngSource source;
  if (!ReadInput(request, input_name, source)) return;
  facts.read = true;
  facts.width = source.width;
  facts.height = source.height;
  facts.color_type = source.color_type;
  facts.bit_depth = source.bit_depth;
  facts.interlaced = source.interlaced;
  facts.transparent = source.transparent;
  facts.kind = PngKind(source);

  std::optional<FittedSource> fitted = FitPngSource(source, request);
  if (!fitted) return;
  IndexedImage& image = fitted->outcome.image;
  facts.fitted = true;
  if (source.transparent) {
    facts.background = HexColor(fitted->background);
    facts.background_reason = fitted->background_reason;
  }
  facts.result_width = image.width;
  facts.result_height = image.height;
  facts.colors = image.color_num;
  facts.bits_per_index = image.bit_num;
  facts.bytes = DataSize(image);
  facts.budget = request.options.budget;
  facts.oklab_error = fitted->outcome.mean_oklab_error;
  facts.luma_ssim = fitted->outcome.luma_ssim;
  facts.choice = fitted->outcome.choice;

  RgbImage shown = ExpandIndexed(image);
  if (!WriteOutputs(request, image, output_name, fitted->flattened, shown)) return;
  facts.written = true;
  facts.report = FittedSourceReport(*fitted, source, request, input_name, output_name);
  if (keep_shown) facts.shown = std::move(shown);
}

}  // namespace

FileOutcome FitOneFile(const FitRequest& request, bool keep_shown) {
  FileOutcome facts;
  facts.input_path = request.input_path;
  facts.output_path = request.output_path;
  facts.preview_path = request.preview_path;
  platform::ErrorCapture capture(facts.errors);
  Fit(request, keep_shown, facts);
  return facts;
}

}  // namespace palvex
