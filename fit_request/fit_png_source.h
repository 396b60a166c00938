#pragma once

#include <optional>
#include <string>

#include "fit/fit_image.h"
#include "image/expected.h"
#include "image/rgb_image.h"
#include "fit_request/fit_request.h"
#include "im0/text_format.h"
#include "image/working_image.h"
#include "png/read_png_rgba.h"

namespace palvex {

// A read input fitted as the settings ask: what every front end of `palvex fit` (the command
// line, the page) writes and reports, from one sequence of steps, so that they give the same
// bytes.
struct FittedSource {
  fit::FitOutcome outcome;                     // the image, its figures and the choice
  // The input on its background at working size, inverted and turned, margin cut (--trim).
  RgbImage flattened;
  Rgb8 background{255, 255, 255};         // what the input was flattened onto
  std::optional<std::string> background_reason;  // why, when chosen automatically
};

// The IM0 text a format stands for (the command file for `png` and `c`, which have none).
TextFormat TextFormatOf(FitFormat format);

// The name of the C array for an input: its file name without folder and extension as a C
// identifier (see CIdentifier), "stdin" for standard input ("-").
std::string CArrayName(const std::wstring& input_path);

// What a text format writes of the fitted image: its IM0 text, or for `c` its C source with
// the array named after the input. Nullopt when the image cannot be encoded.
std::optional<std::string> FittedText(IndexedImage& image, FitFormat format,
                                      const std::wstring& input_path);

// The smallest working image the settings can use (see fit::LeastSourceSize).
Extent LeastWorkingSize(const FitSettings& settings);

// The picture that is fitted (see fit::PreparePicture): what a set's shared palette is chosen
// from.
RgbImage PictureToFit(const PngSource& source, const FitSettings& settings);

// Hands the source and the settings to the engine (see fit::FitPicture). The problem says why
// when the settings cannot be met.
Expected<FittedSource> FitPngSource(const PngSource& source, const FitSettings& settings);

}  // namespace palvex
