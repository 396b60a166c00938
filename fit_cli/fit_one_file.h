#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image/rgb_image.h"
#include "fit_request/fit_request.h"
#include "png/read_png_rgba.h"

namespace palvex {

// What became of one input: the facts the report for people, the summary of a batch and the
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
  std::string errors;    // what was printed for this file on standard error, as bytes
  std::wstring report;   // the report for people, when written
  RgbImage shown;   // the result as pixels, when asked for
};

// Reads the request's input PNG from its file or from standard input, reduced to the working
// size but never below the size asked for. Prints an "Error... " line naming it `name` when it
// cannot.
bool ReadInput(const FitRequest& request, const std::wstring& name, PngSource& source);

// Reads the request's input, fits it and writes its output (and preview) whole or not at
// all. Whatever it would print on standard error (its own "Error... " lines, libpng's) is
// collected in `errors` instead, so that the caller prints it where it belongs; nothing
// else is printed. Safe to call from several threads at once, for different outputs.
FileOutcome FitOneFile(const FitRequest& request, bool keep_shown);

}  // namespace palvex
