#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace palvex {

// Collects a report's ASCII text and hands it to the console writer in large pieces: a dump
// of a large image is millions of numbers, far too many for one formatted call each.
class ReportBuffer {
 public:
  explicit ReportBuffer(platform::Stream stream) : stream_(stream) {}
  ReportBuffer(const ReportBuffer&) = delete;
  ReportBuffer& operator=(const ReportBuffer&) = delete;
  ~ReportBuffer() { Flush(); }

  void Append(std::string_view text);
  void AppendDecimal(std::int64_t value);                      // "%d"
  void AppendLeftAligned(std::int32_t value, std::size_t width);  // "%-04d" for width 4
  void AppendHex(std::uint32_t value, std::size_t min_digits);    // "%02x" for 2 digits
  void Flush();

 private:
  void FlushIfFull();

  platform::Stream stream_;
  std::string text_;
};

}  // namespace palvex
