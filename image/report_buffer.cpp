/*
 * Gathers report text in one string and passes it to the console writer once it reaches 65536
 * bytes. Each append ends with that check, and an explicit Flush or the destructor sends the
 * remainder.
 */
#include "image/report_buffer.h"

#include <charconv>

namespace palvex {
namespace {

constexpr std::size_t kFlushSize = 1 << 16;

}  // namespace

void ReportBuffer::Append(std::string_view text) {
  text_.append(text);
  FlushIfFull();
}

void ReportBuffer::AppendDecimal(std::int64_t value) {
  // The longest int64_t takes 20 characters with its sign, so to_chars always has room.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  Append(std::string_view(digits, result.ptr - digits));
}

void ReportBuffer::AppendLeftAligned(std::int32_t value, std::size_t width) {
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  const std::size_t length = result.ptr - digits;
  text_.append(digits, length);
  if (length < width) text_.append(width - length, ' ');
  FlushIfFull();
}

void ReportBuffer::AppendHex(std::uint32_t value, std::size_t min_digits) {
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, 16);
  const std::size_t length = result.ptr - digits;
  // Pads but never truncates: with two digits, 10 becomes 0a and 256 stays 100.
  if (length < min_digits) text_.append(min_digits - length, '0');
  text_.append(digits, length);
  FlushIfFull();
}

void ReportBuffer::FlushIfFull() {
  if (text_.size() >= kFlushSize) Flush();
}

void ReportBuffer::Flush() {
  if (text_.empty()) return;
  platform::WriteBytes(stream_, text_);
  text_.clear();
}

}  // namespace palvex
