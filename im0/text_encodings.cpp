/*
 * Writes IM0 bytes as text by appending to a string. FormatIm0Text puts the opening records first
 * for a command file, then passes each byte through WriteValue.
 */
#include "im0/text_encodings.h"

#include <charconv>

namespace palvex {
namespace {

void AppendDecimal(std::string& text, long long value) {
  // Room for any 64-bit value, a sign and 19 digits, so the conversion cannot run out of space.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

// A quoted "%02d" field followed by a comma.
void AppendTwoDigitField(std::string& text, int value) {
  text.push_back('"');
  if (value >= 0 && value < 10) text.push_back('0');
  AppendDecimal(text, value);
  text.append("\",");
}

}  // namespace

void WriteValue(std::string& text, std::uint8_t value, TextFormat format) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  switch (format) {
    case TextFormat::kDecimal:
      AppendDecimal(text, value);
      text.push_back(' ');
      break;
    case TextFormat::kHexadecimal:
      text.push_back(kHexDigits[value >> 4]);
      text.push_back(kHexDigits[value & 15]);
      break;
    case TextFormat::kCommandFile:
      text.push_back('"');
      // 0x49 becomes "52","57": 4 + 48 and 9 + 48.
      AppendDecimal(text, (value >> 4) + 48);
      text.append("\",\"");
      AppendDecimal(text, (value & 15) + 48);
      text.append("\",");
      break;
  }
}

std::string FormatIm0Text(const Im0Data& data, TextFormat format, const std::tm& local_time) {
  std::string text;
  // The command file is the longest form, ten characters a byte; the 64 covers its opening
  // records.
  text.reserve(data.size() * 10 + 64);
  if (format == TextFormat::kCommandFile) {
    text.append("\"CMDS\",");
    // tm_year counts from 1900, so 2024 is stored as 124 and written as 24; tm_mon counts from 0.
    AppendTwoDigitField(text, local_time.tm_year - 100);
    AppendTwoDigitField(text, local_time.tm_mon + 1);
    AppendTwoDigitField(text, local_time.tm_mday);
    AppendTwoDigitField(text, local_time.tm_hour);
    AppendTwoDigitField(text, local_time.tm_min);
    AppendTwoDigitField(text, local_time.tm_sec);
    text.append("\"DLD\",\"");
    // Counts fields, not bytes: two for each byte.
    AppendDecimal(text, 2 * static_cast<long long>(data.size()));
    text.append("\",");
  }
  for (std::uint8_t value : data) WriteValue(text, value, format);
  return text;
}

}  // namespace palvex
