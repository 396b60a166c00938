#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/expected.h"
#include "image/rgb_image.h"
#include "fit_request/fit_request.h"
#include "png/read_png_rgba.h"

namespace palvex {

// One thing that went wrong with a file, in the order they came.
struct FileProblem {
  std::string text;     // libpng's own line as it wrote it, or palvex's without "Error... "
  bool libpng = false;  // libpng's own line, printed as it is: never marked "Error... "
};

// What became of one input: the facts the report for people, the summary of a set and the
// report for programs are made of. Small: no image is kept unless the caller draws it.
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
  std::string kind;  // "RGBA 8-bit", as the report says it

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

// The problems as printed for one input: libpng's lines as they are, palvex's after
// "Error... ", each ending in a newline.
std::string PrintedProblems(const std::vector<FileProblem>& problems);

// Reads the job's input PNG from its file or from standard input, reduced to the working
// size but never below the size the settings ask for. `name` is what the problem calls it.
Expected<PngSource> ReadInput(const FitSettings& settings, const std::wstring& input_path,
                              const std::wstring& name);

// Reads the job's input, fits it as the settings say and writes its output (and preview)
// whole or not at all. Prints nothing: libpng's own lines and the problem that stopped the
// file are in `problems`, for the caller to print where they belong. Safe to call from
// several threads at once, for different outputs.
FileOutcome FitOneFile(const FitSettings& settings, const FitJob& job, bool keep_shown);

}  // namespace palvex
