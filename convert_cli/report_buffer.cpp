/*
 * Gathers report text in a fixed buffer and passes it on when the next piece does not fit, on
 * Flush, or on destruction. Number formatting goes through Append, except for the header's fast
 * path, which copies ready-made cells straight into the buffer.
 */
#include "convert_cli/report_buffer.h"

#include <charconv>

namespace palvex {

namespace report_detail {

// Worked out while compiling; the declaration in the header gives it external linkage.
constexpr std::array<char, 10000 * 4> kCells = [] {
  std::array<char, 10000 * 4> cells{};
  for (int value = 0; value < 10000; ++value) {
    // Digits are filled in from the right over four blanks: 42 has two digits, so '2' goes to
    // cell[1], '4' to cell[0], giving "42  ".
    char* cell = cells.data() + 4 * value;
    for (int i = 0; i < 4; ++i) cell[i] = ' ';
    int digits = value >= 1000 ? 4 : value >= 100 ? 3 : value >= 10 ? 2 : 1;
    for (int rest = value; digits > 0; rest /= 10) {
      cell[--digits] = static_cast<char>('0' + rest % 10);
    }
  }
  return cells;
}();

}  // namespace report_detail

void ReportBuffer::Append(std::string_view text) {
  // used_ never exceeds kSize, so the subtraction cannot wrap. Flushing first keeps the output in
  // order when an oversized text bypasses the buffer.
  if (kSize - used_ < text.size()) {
    Flush();
    if (text.size() > kSize) {
      platform::WriteBytes(stream_, text);
      return;
    }
  }
  std::memcpy(buffer_ + used_, text.data(), text.size());
  used_ += text.size();
}

void ReportBuffer::AppendDecimal(std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  Append(std::string_view(digits, result.ptr - digits));
}

// Takes negative values, values from 10000 up, and table values when fewer than four bytes are
// free. The digits overwrite the leading blanks: -5 becomes "-5  ", while 12345 keeps all five
// characters.
void ReportBuffer::AppendWideCell(std::int32_t value) {
  char text[16] = {' ', ' ', ' ', ' '};
  const auto result = std::to_chars(text, text + sizeof text, value);
  const std::size_t length = static_cast<std::size_t>(result.ptr - text);
  Append(std::string_view(text, length < kCellWidth ? kCellWidth : length));
}

// Pads with zeros but never cuts: 10 with two digits gives "0a", and a full 32-bit value gives
// eight digits.
void ReportBuffer::AppendHex(std::uint32_t value, std::size_t min_digits) {
  char text[16];
  const auto result = std::to_chars(text, text + sizeof text, value, 16);
  const std::size_t length = static_cast<std::size_t>(result.ptr - text);
  for (std::size_t i = length; i < min_digits; ++i) Append("0");
  Append(std::string_view(text, length));
}

void ReportBuffer::Flush() {
  if (used_ == 0) return;
  platform::WriteBytes(stream_, std::string_view(buffer_, used_));
  used_ = 0;
}

}  // namespace palvex
