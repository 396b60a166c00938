#include "fit_cli/batch_shared_palette.h"

#include <utility>

#include "cli_shared/standard_stream_path.h"
#include "fit_cli/fit_one_file.h"
#include "fit_request/fit_png_source.h"
#include "fit/shared_palette.h"
#include "platform/error_capture.h"

namespace palvex {

std::optional<FitRequest> WithBatchSharedPalette(const FitRequest& request,
                                                 const std::vector<BatchTarget>& targets,
                                                 std::string& error) {
  std::vector<RgbImage> flattened;
  for (const BatchTarget& target : targets) {
    FitRequest file_request = request;
    file_request.input_path = target.input_path;
    PngSource source;
    std::string ignored;  // the file's own fit reports what went wrong
    platform::ErrorCapture capture(ignored);
    if (!ReadInput(file_request, DisplayName(target.input_path, L"standard input"), source)) {
      continue;
    }
    flattened.push_back(FlattenedSource(source, request.background));
  }
  if (flattened.empty()) {
    error = "No input could be read to choose the shared palette from";
    return std::nullopt;
  }
  std::optional<std::vector<Rgb8>> palette =
      fit::ChooseSharedPalette(flattened, request.options, error);
  if (!palette) return std::nullopt;
  FitRequest shared = request;
  shared.options = fit::WithSharedPalette(request.options, std::move(*palette));
  return shared;
}

}  // namespace palvex
