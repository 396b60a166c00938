#include "fit_cli/batch_shared_palette.h"

#include <optional>
#include <string>
#include <utility>

#include "cli_shared/standard_stream_path.h"
#include "fit_cli/fit_one_file.h"
#include "fit_request/fit_png_source.h"
#include "fit/shared_palette.h"
#include "platform/error_capture.h"

namespace palvex {

Expected<FitSettings> WithBatchSharedPalette(const FitSettings& settings,
                                             const std::vector<FitJob>& jobs,
                                             std::vector<FileOutcome>& unread) {
  std::vector<RgbImage> flattened;
  std::vector<FileOutcome> failed;
  for (const FitJob& job : jobs) {
    // The file's own fit reports what went wrong, libpng's lines too, unless no file can be
    // read, and then these are its problems.
    std::vector<std::string> libpng_lines;
    std::optional<Expected<PngSource>> source;
    {
      platform::ErrorCapture capture(libpng_lines);
      source.emplace(
          ReadInput(settings, job.input_path, DisplayName(job.input_path, L"standard input")));
    }
    if (*source) {
      flattened.push_back(PictureToFit(**source, settings));
      continue;
    }
    if (!flattened.empty()) continue;
    FileOutcome& file = failed.emplace_back();
    file.input_path = job.input_path;
    file.output_path = job.output_path;
    file.preview_path = job.preview_path;
    for (std::string& line : libpng_lines) file.problems.push_back({std::move(line), true});
    RecordProblem(source->problem(), file);
  }
  if (flattened.empty()) {
    unread = std::move(failed);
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
