/*
 * Turns the facts of one finished file into lines of text for people. The middle part is put
 * together as bytes and decoded once at the end, where the two paths, already wide text, are set
 * around it. The facts are used without looking at the read, fitted or written flags, so the
 * caller reports only a file that came through all three.
 */
#include "fit_answer/fit_report.h"

#include <cstdio>

#include "cli_shared/standard_stream_path.h"
#include "platform/wide_text.h"
#include "png/color_type_names.h"

namespace palvex {
namespace {

// "inverted, rotated 90 degrees clockwise, flipped horizontally", in the order they apply.
std::string DescribeTransform(const fit::Transform& transform) {
  std::string text;
  const auto add = [&text](const std::string& step) {
    text += (text.empty() ? "" : ", ") + step;
  };
  if (transform.invert) add("inverted");
  if (transform.rotation != fit::Rotation::k0) {
    add("rotated " + std::to_string(fit::Degrees(transform.rotation)) + " degrees clockwise");
  }
  if (transform.flip != fit::Flip::kNone) {
    // The flip names are "horizontal" and "vertical", so adding "ly" gives "flipped horizontally"
    // or "flipped vertically".
    add(std::string("flipped ") + fit::FlipName(transform.flip) + "ly");
  }
  return text;
}

}  // namespace

std::string PngKind(const FileOutcome& file) {
  const ColorTypeNames* names = NamesOfColorType(file.color_type);
  std::string kind(names ? names->report : "unknown");
  kind += ' ' + std::to_string(file.bit_depth) + "-bit";
  if (file.interlaced) kind += " interlaced";
  return kind;
}

std::wstring FitReport(const FileOutcome& file, const fit::Transform& transform) {
  // Starts with a comma because the input's name is put before it in the return below, as in
  // "Input: icon.png, 64x64 RGBA 8-bit".
  std::string text = ", " + std::to_string(file.width) + 'x' + std::to_string(file.height) +
                     ' ' + PngKind(file);
  if (file.transparent) text += ", with transparency";
  text += '\n';
  if (file.background) {
    text += "Background: " + *file.background;
    if (file.background_reason) text += " (auto: " + *file.background_reason + ")";
    text += '\n';
  }
  if (!transform.IsIdentity()) text += "Changed: " + DescribeTransform(transform) + '\n';
  text += "Result: " + std::to_string(file.result_width) + 'x' +
          std::to_string(file.result_height) + ", " + std::to_string(file.colors) +
          (file.colors == 1 ? " color, " : " colors, ") + std::to_string(file.bits_per_index) +
          (file.bits_per_index == 1 ? " bit" : " bits") + " per pixel, " +
          std::to_string(file.bytes) + " of " + std::to_string(file.budget) + " bytes\n";
  char quality[128];
  // std::to_string would give six decimals; this prints an error of 0.5 as 0.50 and an SSIM of
  // 0.98 as 0.980.
  std::snprintf(quality, sizeof quality,
                "Quality: OKLab error %.2f (0 is exact), luma SSIM %.3f (1 is exact)\n",
                file.oklab_error, file.luma_ssim);
  text += quality;
  text += "Choice: " + file.choice + '\n';
  return L"Input: " + DisplayName(file.input_path, L"standard input") +
         platform::DecodeBytes(text) + L"Output: " +
         DisplayName(file.output_path, L"standard output") + L"\n";
}

}  // namespace palvex
