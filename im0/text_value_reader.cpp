/*
 * Reads one number per call from a file, as signed decimal or as a two-character hexadecimal pair.
 * Once exhausted_ is set, ReadValue returns 0 without touching the file.
 */
#include "im0/text_value_reader.h"

#include <limits>

#include "im0/text_characters.h"

namespace palvex {
using im0::HexDigitValue;
using im0::IsDigit;
using im0::IsSpace;

std::int32_t TextValueReader::ReadValue() {
  if (exhausted_) return 0;
  switch (format_) {
    case TextFormat::kDecimal: return ReadDecimal();
    case TextFormat::kHexadecimal: return ReadHexadecimalPair();
    default: return 0;
  }
}

std::int32_t TextValueReader::ReadDecimal() {
  int c = std::getc(file_);
  while (IsSpace(c)) c = std::getc(file_);
  const bool negative = c == '-';
  if (c == '-' || c == '+') c = std::getc(file_);
  if (!IsDigit(c)) {
    exhausted_ = true;
    return 0;
  }
  // The magnitude may reach 2^31 for INT32_MIN; anything beyond is out of range.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; IsDigit(c); c = std::getc(file_)) {
    magnitude = magnitude * 10 + (c - '0');
    // Tested at each digit, so the 64-bit magnitude cannot overflow.
    if (magnitude > kLimit) {
      exhausted_ = true;
      return 0;
    }
  }
  // Puts back the character that ended the number, so the next call sees it.
  if (c != EOF) std::ungetc(c, file_);
  if (!negative && magnitude == kLimit) {
    exhausted_ = true;
    return 0;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::int32_t TextValueReader::ReadHexadecimalPair() {
  // A braced list is evaluated left to right, which keeps the two characters in file order.
  const int pair[2] = {std::getc(file_), std::getc(file_)};
  if (pair[1] == EOF) exhausted_ = true;
  int i = 0;
  while (i < 2 && IsSpace(pair[i])) ++i;
  bool negative = false;
  if (i < 2 && (pair[i] == '-' || pair[i] == '+')) negative = pair[i++] == '-';
  std::int32_t value = 0;
  // "4G" gives 4, " 9" gives 9 and "-5" gives -5.
  for (; i < 2 && HexDigitValue(pair[i]) >= 0; ++i) value = value * 16 + HexDigitValue(pair[i]);
  return negative ? -value : value;
}

}  // namespace palvex
