#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fit_request/fit_png_source.h"
#include "fit_request/fit_request.h"
#include "image/expected.h"
#include "image/rgb_image.h"
#include "platform/error_capture.h"
#include "png/read_png_rgba.h"

namespace palvex {

// One thing that went wrong with a file, in the order they came.
struct FileProblem {
  std::string text;     // libpng's own line as it wrote it, or palvex's without "Error... "
  bool libpng = false;  // libpng's own line, printed as it is: never marked "Error... "
};

// What became of one input, whichever front end fitted it: the facts the report for people,
// the summary of a set and the report for programs are made of. Small: no image is kept
// unless the caller draws it.
struct FileOutcome {
  std::wstring input_path;   // as given or found; "-" for standard input
  std::wstring output_path;  // where the result goes; "-" for standard output
  std::optional<std::wstring> preview_path;

  bool read = false;  // the input's facts below hold
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint8_t color_type = 0;  // as in the PNG header
  std::uint8_t bit_depth = 0;
  bool interlaced = false;
  bool transparent = false;

  bool fitted = false;  // the result's facts below hold
  std::optional<std::string> background;  // "#rrggbb", for an input with transparency
  std::optional<std::string> background_reason;  // why, when chosen with auto
  std::int32_t result_width = 0;
  std::int32_t result_height = 0;
  int colors = 0;
  int bits_per_index = 0;
  std::int64_t bytes = 0;
  std::int64_t budget = 0;
  double oklab_error = 0;
  double luma_ssim = 1;
  std::string choice;

  bool written = false;  // the output (and the preview) are in place
  // libpng's lines (its warnings too, for a file that was written) and the problem that
  // stopped the file, as they came.
  std::vector<FileProblem> problems;
  std::wstring report;  // the report for people, when written
  RgbImage shown;       // the result as pixels, when asked for
};

// The input's facts, once read.
void RecordSource(const PngSource& source, FileOutcome& file);

// The result's facts, once fitted with `settings`.
void RecordFit(const FittedSource& fitted, const FitSettings& settings, FileOutcome& file);

// The problem's lines, after libpng's lines that came before.
void RecordProblem(const Problem& problem, FileOutcome& file);

// A file's problems in the order they come: libpng's lines as it meets them (collected from
// this thread while the log lives), then the problem that stopped the file.
class ProblemLog {
 public:
  explicit ProblemLog(std::vector<FileProblem>& into) : into_(into), capture_(libpng_lines_) {}
  ~ProblemLog() { TakeLibpngLines(); }
  ProblemLog(const ProblemLog&) = delete;
  ProblemLog& operator=(const ProblemLog&) = delete;

  void Add(const Problem& problem) {
    TakeLibpngLines();
    for (const std::string& line : problem.lines()) into_.push_back({line, false});
  }

 private:
  void TakeLibpngLines() {
    for (std::string& line : libpng_lines_) into_.push_back({std::move(line), true});
    libpng_lines_.clear();
  }

  std::vector<FileProblem>& into_;
  std::vector<std::string> libpng_lines_;
  platform::ErrorCapture capture_;  // after libpng_lines_, which it fills
};

// The problems as printed for one input: libpng's lines as they are, palvex's after
// "Error... ", each ending in a newline.
std::string PrintedProblems(const std::vector<FileProblem>& problems);

}  // namespace palvex
