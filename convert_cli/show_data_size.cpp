/*
 * Prints the current data size between blank lines; the report is flushed when it goes out of
 * scope.
 */
#include "convert_cli/image_converter.h"
#include "convert_cli/report_buffer.h"

namespace palvex {

bool ImageConverter::ShowDataSize() const {
  ReportBuffer report(platform::Stream::kOut);
  report.Append("\n\nTotal image data size: ");
  report.AppendDecimal(DataSize());
  report.Append("\n\n\n");
  return true;
}

}  // namespace palvex
