#pragma once

#include <optional>
#include <string>

#include "fit/fit_image.h"
#include "fit/rgb_image.h"

namespace palvex {

// What `palvex fit` writes.
enum class FitFormat { kCommandFile, kHexadecimal, kDecimal, kPng };

// What transparent pixels are flattened onto: a given colour, or one chosen per image.
struct BackgroundSpec {
  bool automatic = false;
  fit::Rgb8 color{255, 255, 255};
};

// Everything the command line of `palvex fit` settled. Paths are "-" for the standard streams.
struct FitRequest {
  std::wstring input_path;
  std::wstring output_path;
  FitFormat format = FitFormat::kCommandFile;
  fit::FitOptions options;
  BackgroundSpec background;
  std::optional<std::wstring> preview_path;
  bool show = false;
  bool quiet = false;
  // --shared-palette: the inputs of one run share one palette (see ChooseSharedPalette); the
  // colours of --palette are in options.palette.
  bool shared_palette = false;
};

}  // namespace palvex
