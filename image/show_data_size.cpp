/*
 * Prints the computed data size through a local report buffer, whose destructor sends the text on
 * return.
 */
#include "image/image_converter.h"
#include "image/report_buffer.h"

namespace palvex {

bool ImageConverter::ShowDataSize() const {
  ReportBuffer report(platform::Stream::kOut);
  report.Append("\n\nTotal image data size: ");
  report.AppendDecimal(DataSize());
  report.Append("\n\n\n");
  return true;
}

}  // namespace palvex
