/*
 * Takes one PNG from its input to its written outputs and gathers what happened in a FileOutcome.
 * FitOneFile fills in the paths and hands the outcome to Fit, which reads, fits, expands the
 * result to RGB and writes, each step using the one before. The first step that fails adds its
 * problem and ends the work, leaving the facts recorded so far. `written` tells success from
 * failure and is set once the outputs have been written.
 */
#include "fit_cli/fit_one_file.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "cli_shared/staged_outputs.h"
#include "cli_shared/standard_stream_path.h"
#include "image/expand_indexed.h"
#include "fit_answer/fit_report.h"
#include "fit_request/fit_png_source.h"
#include "fit_cli/preview_image.h"
#include "platform/wide_file.h"
#include "platform/standard_streams.h"
#include "platform/wide_text.h"
#include "png/read_png_rgba.h"
#include "png/write_indexed_png.h"
#include "png/write_rgb_png.h"

namespace palvex {
namespace {

using platform::EncodeBytes;

// The result, and the preview when asked for, written whole or not at all.
Expected<void> WriteOutputs(const FitSettings& settings, const FitJob& job, IndexedImage& image,
                            const std::wstring& name, const RgbImage& input,
                            const RgbImage& result) {
  // The writers below capture `image`, `input` and `result` by reference, so these must outlive
  // the WriteWholeOrNotAtAll call that takes the list; Fit keeps them alive.
  std::vector<PendingOutput> outputs;
  if (settings.format == FitFormat::kPng) {
    outputs.push_back({job.output_path, name,
                       [&image](std::FILE* file) { return WriteIndexedPng(file, image); }});
  } else {
    std::optional<std::string> text = FittedText(image, settings.format, job.input_path);
    // Returning here comes before any output is handed over, so a text that cannot be made leaves
    // no preview behind either.
    if (!text) return Problem("Failed to write " + EncodeBytes(name));
    outputs.push_back(BytesOutput(job.output_path, name, std::move(*text)));
  }
  if (job.preview_path) {
    outputs.push_back({*job.preview_path,
                       DisplayName(*job.preview_path, L"standard output"),
                       [&input, &result](std::FILE* file) {
                         const RgbImage preview = PreviewImage(input, result);
                         return WriteRgbPng(file, preview.width, preview.height,
                                            preview.rgb.data());
                       }});
  }
  return WriteWholeOrNotAtAll(outputs);
}

void Fit(const FitSettings& settings, const FitJob& job, bool keep_shown, FileOutcome& facts) {
  ProblemLog problems(facts.problems);
  const std::wstring input_name = DisplayName(job.input_path, L"standard input");
  const std::wstring output_name = DisplayName(job.output_path, L"standard output");
  const Expected<PngSource> read = ReadInput(settings, job.input_path, input_name);
  if (!read) {
    problems.Add(read.problem());
    return;
  }
  const PngSource& source = *read;
  RecordSource(source, facts);
  Expected<FittedSource> fitted = FitPngSource(source, settings);
  if (!fitted) {
    problems.Add(fitted.problem());
    return;
  }
  // A reference into `fitted`, which therefore has to stay alive and unmoved until the outputs are
  // written.
  IndexedImage& image = fitted->outcome.image;
  RecordFit(*fitted, settings, facts);

  RgbImage shown = ExpandIndexed(image);
  if (const Expected<void> written =
          WriteOutputs(settings, job, image, output_name, fitted->flattened, shown);
      !written) {
    problems.Add(written.problem());
    return;
  }
  facts.written = true;
  // The report is made from `facts`, so RecordSource and RecordFit have to come before it.
  facts.report = FitReport(facts, settings.transform);
  // Moved out last, because the preview writer reads `shown` while the outputs are written.
  if (keep_shown) facts.shown = std::move(shown);
}

}  // namespace

Expected<PngSource> ReadInput(const FitSettings& settings, const std::wstring& input_path,
                              const std::wstring& name) {
  const bool from_stdin = IsStandardStream(input_path);
  std::FILE* file = from_stdin ? platform::BinaryStandardInput()
                               : platform::WideOpen(input_path.c_str(), L"rb");
  if (file == nullptr) {
    return Problem("File " + EncodeBytes(name) + " cannot be opened").About(EncodeBytes(name));
  }
  Expected<PngSource> source = ReadPngRgba(file, name.c_str(), LeastWorkingSize(settings));
  // Closed before the result is checked, so a failed read does not leak the file. Standard input
  // was not opened here and is left open.
  if (!from_stdin) std::fclose(file);
  if (!source) {
    return std::move(source).problem().Then("Failed to read " + EncodeBytes(name)).About(
        EncodeBytes(name));
  }
  return source;
}

FileOutcome FitOneFile(const FitSettings& settings, const FitJob& job, bool keep_shown) {
  FileOutcome facts;
  // Set before the work starts, so an outcome that fails at the first step still names its files.
  facts.input_path = job.input_path;
  facts.output_path = job.output_path;
  facts.preview_path = job.preview_path;
  Fit(settings, job, keep_shown, facts);
  return facts;
}

}  // namespace palvex
