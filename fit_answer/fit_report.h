#pragma once

#include <string>

#include "fit/transform.h"
#include "fit_answer/file_outcome.h"

namespace palvex {

// The kind of a PNG as read, e.g. "RGBA 8-bit" or "palette 4-bit interlaced".
std::string PngKind(const FileOutcome& file);

// The report for people of a file fitted and written with `transform`, one fact a line,
// each line ending in a newline. Names the standard streams as "standard input" and
// "standard output".
std::wstring FitReport(const FileOutcome& file, const fit::Transform& transform);

}  // namespace palvex
