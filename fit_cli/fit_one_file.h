#pragma once

#include <string>

#include "fit_answer/file_outcome.h"
#include "fit_request/fit_request.h"
#include "image/expected.h"
#include "png/read_png_rgba.h"

namespace palvex {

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
