#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fit/fit_image.h"
#include "image/rgb_image.h"

namespace palvex {

// What `palvex fit` writes.
enum class FitFormat { kCommandFile, kHexadecimal, kDecimal, kPng };

// What transparent pixels are flattened onto: a given colour, or one chosen per image.
struct BackgroundSpec {
  bool automatic = false;
  Rgb8 color{255, 255, 255};
};

// Everything the command line of `palvex fit` settled. Paths are "-" for the standard streams.
struct FitRequest {
  std::wstring input_path;                // the first input
  std::vector<std::wstring> input_paths;  // every input, in order: files, folders or "-"
  std::wstring output_path;               // a file for one input; a folder for a batch
  bool output_given = false;              // -o was given (a batch's folder, else ".")
  FitFormat format = FitFormat::kCommandFile;
  fit::FitOptions options;
  BackgroundSpec background;
  std::optional<std::wstring> preview_path;
  bool show = false;
  bool quiet = false;
  bool recursive = false;                 // folders' subfolders too
  int jobs = 0;                           // files fitted at once; 0: one per core
  std::optional<std::wstring> json_path;  // the report for programs
  // --shared-palette: the inputs of one run share one palette (see ChooseSharedPalette); the
  // colours of --palette are in options.palette.
  bool shared_palette = false;
};

}  // namespace palvex
