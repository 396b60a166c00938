/*
 * Builds the text a user reads about a fit. FitReport joins the input name, the facts of the PNG,
 * the result's figures and the output name into lines, with PngKind wording the PNG part and
 * DescribeTransform the changes. The background and change lines appear only when there is
 * something to tell. The part between the two names is assembled as narrow text and widened once
 * at the end.
 */
#include "fit_request/fit_report.h"

#include <cstdio>

#include "platform/wide_text.h"

namespace palvex {
namespace {

// The codes are those of the PNG header, where 1 and 5 are not defined.
const char* ColorTypeName(int color_type) {
  switch (color_type) {
    case 0: return "grey";
    case 2: return "RGB";
    case 3: return "palette";
    case 4: return "grey+alpha";
    case 6: return "RGBA";
    default: return "unknown";
  }
}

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
    // The ending turns horizontal into horizontally.
    add(std::string("flipped ") + fit::FlipName(transform.flip) + "ly");
  }
  return text;
}

}  // namespace

std::string PngKind(const PngSource& source) {
  std::string kind = ColorTypeName(source.color_type);
  kind += ' ' + std::to_string(source.bit_depth) + "-bit";
  if (source.interlaced) kind += " interlaced";
  return kind;
}

std::wstring FitReport(const FitReportFacts& facts) {
  // Both pointers are followed without a test, so the caller has to set source and result, which
  // are null by default.
  const PngSource& source = *facts.source;
  const IndexedImage& result = *facts.result;
  // Starts with a comma because the input name is put in front at the end.
  std::string text = ", " + std::to_string(source.width) + 'x' +
                     std::to_string(source.height) + ' ' + PngKind(source);
  if (source.transparent) text += ", with transparency";
  text += '\n';
  if (facts.background) text += "Background: " + *facts.background + '\n';
  if (!facts.transform.IsIdentity()) {
    text += "Changed: " + DescribeTransform(facts.transform) + '\n';
  }
  text += "Result: " + std::to_string(result.width) + 'x' + std::to_string(result.height) +
          ", " + std::to_string(result.color_num) +
          (result.color_num == 1 ? " color, " : " colors, ") + std::to_string(result.bit_num) +
          (result.bit_num == 1 ? " bit" : " bits") + " per pixel, " +
          std::to_string(facts.bytes) + " of " + std::to_string(facts.budget) + " bytes\n";
  char quality[128];
  std::snprintf(quality, sizeof quality,
                "Quality: OKLab error %.2f (0 is exact), luma SSIM %.3f (1 is exact)\n",
                facts.mean_oklab_error, facts.luma_ssim);
  text += quality;
  text += "Choice: " + facts.choice + '\n';
  // The two names are wide already, so they stay outside the conversion.
  return L"Input: " + facts.input_name + platform::DecodeBytes(text) + L"Output: " +
         facts.output_name + L"\n";
}

}  // namespace palvex
