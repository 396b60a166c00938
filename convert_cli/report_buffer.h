#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/console.h"

namespace palvex {

namespace report_detail {
// The "%-04d" text of 0 to 9999, four characters each, without terminators.
extern const std::array<char, 10000 * 4> kCells;
}  // namespace report_detail

// Collects a report's ASCII text and hands it to the console writer in large pieces: a dump
// of a large image is millions of numbers, far too many for one formatted call each.
class ReportBuffer {
 public:
  explicit ReportBuffer(platform::Stream stream) : stream_(stream) {}
  ReportBuffer(const ReportBuffer&) = delete;
  ReportBuffer& operator=(const ReportBuffer&) = delete;
  ~ReportBuffer() { Flush(); }

  void Append(std::string_view text);
  void AppendDecimal(std::int64_t value);                         // "%d"
  void AppendHex(std::uint32_t value, std::size_t min_digits);    // "%02x" for 2 digits

  // "%-04d": at least four characters, left-aligned, padded with blanks. The grid of an
  // image dump is almost all such cells, one per pixel, so the common ones (0 to 9999, each
  // exactly four characters) come ready-made from a table.
  void AppendCell(std::int32_t value) {
    if (static_cast<std::uint32_t>(value) < kTableCells && kSize - used_ >= kCellWidth) {
      std::memcpy(buffer_ + used_, report_detail::kCells.data() + kCellWidth * value, kCellWidth);
      used_ += kCellWidth;
    } else {
      AppendWideCell(value);
    }
  }

  void Flush();

 private:
  static constexpr std::size_t kSize = 1 << 16;
  static constexpr std::size_t kCellWidth = 4;
  static constexpr std::uint32_t kTableCells = 10000;

  void AppendWideCell(std::int32_t value);

  platform::Stream stream_;
  std::size_t used_ = 0;
  char buffer_[kSize];
};

}  // namespace palvex
