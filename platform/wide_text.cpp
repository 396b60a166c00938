/*
 * Converts between byte strings and wide strings so that no byte is lost on the way out and back.
 * DecodeBytes takes one UTF-8 sequence at a time through DecodeOne and escapes a byte that starts
 * none; EncodeBytes rejoins surrogate pairs where wchar_t has 16 bits and hands each value to
 * AppendCodePoint, which undoes the escapes. Both directions rely on the same kEscapeBase, and
 * nothing is kept between calls.
 */
#include "platform/wide_text.h"

#include <cstdint>

namespace palvex::platform {
namespace {

constexpr char32_t kEscapeBase = 0xDC00;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length and code point of the well-formed UTF-8 sequence at the start of bytes, or 0 when
// the first byte does not start one (overlong forms, surrogates and values above U+10FFFF
// are not well-formed).
std::size_t DecodeOne(std::string_view bytes, char32_t& code_point) {
  // Needs at least one byte; the loop in DecodeBytes ends before it would pass none.
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, minimum = 0x80, code_point = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, code_point = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, code_point = lead & 0x07;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!IsContinuation(byte)) return 0;
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  // C0 80 gives 0, below the minimum 0x80: accepted, it would come back as the single byte 00.
  if (code_point < minimum || code_point > 0x10FFFF) return 0;
  // ED B2 80 would give U+DC80, which AppendCodePoint takes for an escape and writes as the one
  // byte 80.
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return 0;
  return length;
}

void AppendCodePoint(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point >= kEscapeBase + 0x80 && code_point <= kEscapeBase + 0xFF) {
    // Tested ahead of the three-byte form, whose range includes these values. Escapes start at
    // 0x80 because DecodeOne accepts every ASCII byte.
    out.push_back(static_cast<char>(code_point - kEscapeBase));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point <= 0x10FFFF) {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back('?');  // not a character; DecodeBytes never yields it
  }
}

}  // namespace

std::wstring DecodeBytes(std::string_view bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    char32_t code_point = 0;
    std::size_t length = DecodeOne(bytes, code_point);
    if (length == 0) {
      // Only this byte is consumed, so a broken sequence does not swallow what follows: E2 41
      // becomes U+DCE2, then 'A'.
      code_point = kEscapeBase + static_cast<unsigned char>(bytes[0]);
      length = 1;
    }
    if (sizeof(wchar_t) == 2 && code_point >= 0x10000) {
      // A 16-bit wchar_t holds the character as a surrogate pair.
      code_point -= 0x10000;
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      text.push_back(static_cast<wchar_t>(0xD800 + (code_point >> 10)));
      text.push_back(static_cast<wchar_t>(0xDC00 + (code_point & 0x3FF)));
    } else {
      text.push_back(static_cast<wchar_t>(code_point));
    }
    bytes.remove_prefix(length);
  }
  return text;
}

std::string EncodeBytes(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto code_point = static_cast<std::uint32_t>(text[i]);
    // With a 16-bit wchar_t, characters above U+FFFF come as surrogate pairs.
    if (sizeof(wchar_t) == 2 && code_point >= 0xD800 && code_point <= 0xDBFF &&
        i + 1 < text.size()) {
      const auto low = static_cast<std::uint32_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x1F600 again; a high surrogate without its low half stays as it is and
        // takes three bytes.
        code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    AppendCodePoint(bytes, code_point);
  }
  return bytes;
}

}  // namespace palvex::platform
