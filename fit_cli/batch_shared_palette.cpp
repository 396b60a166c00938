#include "fit_cli/batch_shared_palette.h"

#include <string>
#include <utility>

#include "cli_shared/standard_stream_path.h"
#include "fit_cli/fit_one_file.h"
#include "fit_request/fit_png_source.h"
#include "fit/shared_palette.h"
#include "platform/error_capture.h"

namespace palvex {

Expected<FitSettings> WithBatchSharedPalette(const FitSettings& settings,
                                             const std::vector<FitJob>& jobs) {
  std::vector<RgbImage> flattened;
  for (const FitJob& job : jobs) {
    // The file's own fit reports what went wrong, libpng's lines too.
    std::vector<std::string> ignored;
    platform::ErrorCapture capture(ignored);
    const Expected<PngSource> source =
        ReadInput(settings, job.input_path, DisplayName(job.input_path, L"standard input"));
    if (!source) continue;
    flattened.push_back(PictureToFit(*source, settings));
  }
  if (flattened.empty()) {
    return Problem("No input could be read to choose the shared palette from");
  }
  // The engine's own form, a value or one line, becomes the front end's one.
  std::string error;
  std::optional<std::vector<Rgb8>> palette =
      fit::ChooseSharedPalette(flattened, settings.options, error);
  if (!palette) return Problem(error);
  FitSettings shared = settings;
  shared.options = fit::WithSharedPalette(settings.options, std::move(*palette));
  return shared;
}

}  // namespace palvex
