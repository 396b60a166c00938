#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "fit/transform.h"
#include "image/indexed_image.h"
#include "png/read_png_rgba.h"

namespace palvex {

// What the report of one fit says.
struct FitReportFacts {
  std::wstring input_name;
  const PngSource* source = nullptr;
  std::optional<std::string> background;  // for an input with transparency
  fit::Transform transform;               // a line of its own unless it changes nothing
  const IndexedImage* result = nullptr;   // palette reduced, bit_num set
  std::int64_t bytes = 0;
  std::int64_t budget = 0;
  double mean_oklab_error = 0;
  double luma_ssim = 1;
  std::string choice;
  std::wstring output_name;
};

// The kind of a PNG as read, e.g. "RGBA 8-bit" or "palette 4-bit interlaced".
std::string PngKind(const PngSource& source);

// The report, one fact a line, each line ending in a newline.
std::wstring FitReport(const FitReportFacts& facts);

}  // namespace palvex
