#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fit/fit_image.h"
#include "fit/transform.h"
#include "image/rgb_image.h"

namespace palvex {

// What `palvex fit` writes.
enum class FitFormat { kCommandFile, kHexadecimal, kDecimal, kPng, kCSource };

// What transparent pixels are flattened onto: a given colour, or one chosen per image.
struct BackgroundSpec {
  bool automatic = false;
  Rgb8 color{255, 255, 255};
};

// How every file of a run is fitted, written and reported: the same for one input and for
// each file of a set.
struct FitSettings {
  FitFormat format = FitFormat::kCommandFile;
  fit::FitOptions options;
  BackgroundSpec background;
  // --invert, --rotate and --flip, and --trim: how the engine prepares the picture (see
  // fit::PictureOptions).
  fit::Transform transform;
  bool trim = false;
  bool show = false;
  bool quiet = false;
  bool recursive = false;                 // folders' subfolders too
  int jobs = 0;                           // files fitted at once; 0: one per core
  std::optional<std::wstring> json_path;  // the report for programs; "-" standard output
  // --shared-palette: the inputs of one run share one palette (see ChooseSharedPalette); the
  // colours of --palette are in options.palette.
  bool shared_palette = false;
};

// One file to fit: where it is read and where its result (and preview) go. Paths are "-" for
// the standard streams.
struct FitJob {
  std::wstring input_path;
  std::wstring output_path;
  std::optional<std::wstring> preview_path;
};

// Everything the command line of `palvex fit` settled. Paths are "-" for the standard streams.
struct FitRequest {
  FitSettings settings;
  std::vector<std::wstring> input_paths;  // every input, in order: files, folders or "-"
  std::wstring output_path;               // a file for one input; a folder for a set
  bool output_given = false;              // -o was given (a set's folder, else ".")
  std::optional<std::wstring> preview_path;  // a file for one input; a folder for a set
};

// The job of a request with one input: its file, its output, its preview.
inline FitJob OneFileJob(const FitRequest& request) {
  return {request.input_paths.front(), request.output_path, request.preview_path};
}

}  // namespace palvex
