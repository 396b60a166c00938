/*
 * Dumps the image's header fields, palette and pixels to standard output as text. Everything goes
 * through one ReportBuffer, whose destructor sends the remainder on return, so lines printed by
 * the caller afterwards follow the dump.
 */
#include "convert_cli/image_converter.h"
#include "convert_cli/report_buffer.h"

namespace palvex {
namespace {

// The numbers are PNG's own colour types; other values print as "?". The views point at literals,
// so they outlive the call.
std::string_view ColorTypeName(std::uint8_t color_type) {
  switch (color_type) {
    case 2: return "PNG_COLOR_TYPE_RGB";
    case 3: return "PNG_COLOR_TYPE_PALETTE";
    default: return "?";
  }
}

void AppendField(ReportBuffer& report, std::string_view name, std::int32_t value) {
  report.Append(name);
  report.Append("=");
  report.AppendDecimal(value);
  report.Append("\n");
}

}  // namespace

bool ImageConverter::ShowImageInfo() const {
  const IndexedImage& image = this->image();
  ReportBuffer report(platform::Stream::kOut);
  report.Append("\n\ncolor_type=");
  report.Append(ColorTypeName(image.color_type));
  report.Append("\n");
  AppendField(report, "width", image.width);
  AppendField(report, "height", image.height);
  AppendField(report, "color_num", image.color_num);
  AppendField(report, "pixel_num", image.pixel_num);
  AppendField(report, "bit_num", image.bit_num);

  report.Append("\npalette\n----\n");
  for (std::int32_t i = 0; i < image.color_num; ++i) {
    const std::int32_t color = image.palette[i];
    report.Append("  ");
    report.AppendDecimal(i);
    report.Append(": ");
    // Red is everything above bit 15, sign included, as a malformed text may leave it.
    report.AppendHex(static_cast<std::uint32_t>(color >> 16), 2);
    // The masks keep these two at two digits each: 0x12AB05 prints as "12ab05". Red is not masked,
    // so a colour of -1 prints as "ffffffffffff".
    report.AppendHex((color >> 8) & 0xFF, 2);
    report.AppendHex(color & 0xFF, 2);
    report.Append("\n");
  }

  report.Append("\npixels\n----\n");
  // One text line per image row; a column counter stands in for dividing every position.
  std::int32_t column = 0;
  // With a width of 3, pixel 3 finds column at 3, starts a new line and sets it to 0. With a width
  // of 0 the column never matches after the first pixel, so all pixels share one line.
  for (std::int32_t i = 0; i < image.pixel_num; ++i, ++column) {
    if (i == 0) {
      report.Append("  ");
    } else if (column == image.width) {
      report.Append("\n  ");
      column = 0;
    }
    report.AppendCell(image.pixels[i]);
  }
  report.Append("\n\n");
  return true;
}

}  // namespace palvex
