/*
 * Fills one input's FileOutcome a stage at a time and prints its problems; RecordSource has to run
 * before RecordFit, which reads the transparent flag that it sets.
 */
#include "fit_answer/file_outcome.h"

#include "fit_request/hex_color.h"
#include "im0/data_size.h"

namespace palvex {

void RecordSource(const PngSource& source, FileOutcome& file) {
  file.read = true;
  file.width = source.width;
  file.height = source.height;
  file.color_type = source.color_type;
  file.bit_depth = source.bit_depth;
  file.interlaced = source.interlaced;
  file.transparent = source.transparent;
}

void RecordFit(const FittedSource& fitted, const FitSettings& settings, FileOutcome& file) {
  const IndexedImage& image = fitted.outcome.image;
  file.fitted = true;
  // For an opaque input both background fields stay empty, which the reports show as null in JSON
  // and as no Background line in the text.
  if (file.transparent) {
    file.background = HexColor(fitted.background);
    file.background_reason = fitted.background_reason;
  }
  file.result_width = image.width;
  file.result_height = image.height;
  file.colors = image.color_num;
  file.bits_per_index = image.bit_num;
  file.bytes = DataSize(image);
  file.budget = settings.options.budget;
  file.oklab_error = fitted.outcome.mean_oklab_error;
  file.luma_ssim = fitted.outcome.luma_ssim;
  file.choice = fitted.outcome.choice;
}

void RecordProblem(const Problem& problem, FileOutcome& file) {
  // False marks each line as palvex's own, so a problem of two lines later prints with "Error... "
  // before both.
  for (const std::string& line : problem.lines()) file.problems.push_back({line, false});
}

std::string PrintedProblems(const std::vector<FileProblem>& problems) {
  std::string text;
  for (const FileProblem& problem : problems) {
    text += (problem.libpng ? "" : "Error... ") + problem.text + '\n';
  }
  return text;
}

}  // namespace palvex
