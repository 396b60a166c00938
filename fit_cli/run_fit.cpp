#include "fit_cli/run_fit.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/exit_status.h"
#include "cli_shared/command_decision.h"
#include "cli_shared/staged_outputs.h"
#include "cli_shared/standard_stream_path.h"
#include "cli_shared/terminal_view.h"
#include "fit/indexed_rgb.h"
#include "fit_cli/fit_arguments.h"
#include "fit_cli/fit_source.h"
#include "fit_cli/preview_image.h"
#include "im0/image_text.h"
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
  const bool read = ReadPngRgba(file, name.c_str(), source, LeastWorkingSize(request));
  if (!from_stdin) std::fclose(file);
  if (!read) Print(Stream::kErr, L"Error... Failed to read %ls\n", name.c_str());
  return read;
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


}  // namespace

int RunFit(const std::vector<std::wstring>& arguments) {
  const FitArgumentDecision decision = ParseFitArguments(arguments);
  const FitRequest* const asked = TellDecision(decision);
  if (asked == nullptr) return decision.exit_status;
  const FitRequest& request = *asked;
  const std::wstring input_name = DisplayName(request.input_path, L"standard input");
  const std::wstring output_name = DisplayName(request.output_path, L"standard output");

  PngSource source;
  if (!ReadInput(request, input_name, source)) return kFailure;
  std::optional<SourceFit> fitted = FitSource(source, request);
  if (!fitted) return kFailure;
  IndexedImage& image = fitted->outcome.image;
  const fit::RgbImage shown = fit::ExpandIndexed(image);
  if (!WriteOutputs(request, image, output_name, fitted->flattened, shown)) return kFailure;
  if (!request.quiet) {
    const std::wstring report =
        SourceFitReport(*fitted, source, request, input_name, output_name);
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
