/*
 * Builds a JSON document in one string as the calls come in, placing commas, line breaks and
 * indentation itself. Keys, values and opening brackets go through BeforeValue, which works from
 * two pieces of shared state: a stack with one flag for each open level, and a mark that a key was
 * just written. The caller pairs each Begin with its End and follows each Key with one value.
 */
#include "fit_answer/json_writer.h"

#include <cmath>
#include <cstdio>

#include "platform/wide_text.h"

namespace palvex {
namespace {

// Splits the code into groups of six bits behind a lead byte that tells the length: 0xE9 gives C3
// A9, and 0x20AC gives E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

void AppendEscape(std::string& out, std::uint32_t unit) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
  out += escape;
}

bool IsHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendQuoted(std::string& out, std::wstring_view text) {
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t code = static_cast<std::uint32_t>(text[i]);
    // Where wchar_t has 16 bits, a pair is one character.
    if (IsHighSurrogate(code) && i + 1 < text.size() &&
        IsLowSurrogate(static_cast<std::uint32_t>(text[i + 1]))) {
      // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600; ++i steps over the low half so
      // that it is not written again.
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint32_t>(text[++i]) - 0xDC00);
    }
    switch (code) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Control characters, and lone surrogates (a byte that was not UTF-8 among them),
        // which UTF-8 cannot carry.
        if (code < 0x20 || IsHighSurrogate(code) || IsLowSurrogate(code)) {
          AppendEscape(out, code);
        } else {
          AppendUtf8(out, code);
        }
    }
  }
  out += '"';
}

}  // namespace

void JsonWriter::NewLine() {
  text_ += '\n';
  text_.append(2 * first_in_level_.size(), ' ');
}

void JsonWriter::BeforeValue() {
  // A value after its key stays on the key's line, and the comma was already dealt with when Key
  // came through here.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (first_in_level_.empty()) return;
  if (!first_in_level_.back()) text_ += ',';
  first_in_level_.back() = false;
  NewLine();
}

void JsonWriter::BeginObject() {
  BeforeValue();
  text_ += '{';
  first_in_level_.push_back(true);
}

void JsonWriter::EndObject() {
  const bool empty = first_in_level_.back();
  // Popped before NewLine, which indents by the stack's depth, so the bracket lines up with the
  // line that opened it; an empty object stays "{}".
  first_in_level_.pop_back();
  if (!empty) NewLine();
  text_ += '}';
}

void JsonWriter::BeginArray() {
  BeforeValue();
  text_ += '[';
  first_in_level_.push_back(true);
}

void JsonWriter::EndArray() {
  const bool empty = first_in_level_.back();
  first_in_level_.pop_back();
  if (!empty) NewLine();
  text_ += ']';
}

void JsonWriter::Key(std::string_view name) {
  BeforeValue();
  AppendQuoted(text_, platform::DecodeBytes(name));
  text_ += ": ";
  after_key_ = true;
}

void JsonWriter::String(std::wstring_view text) {
  BeforeValue();
  AppendQuoted(text_, text);
}

void JsonWriter::Bytes(std::string_view bytes) { String(platform::DecodeBytes(bytes)); }

void JsonWriter::Integer(std::int64_t value) {
  BeforeValue();
  text_ += std::to_string(value);
}

void JsonWriter::Fixed(double value, int decimals) {
  if (!std::isfinite(value)) return Null();
  BeforeValue();
  char number[64];
  std::snprintf(number, sizeof number, "%.*f", decimals, value);
  // "-0.0000" would read back as a negative zero.
  std::string written = number;
  // With 4 decimals -0.00001 prints as "-0.0000" and loses its sign, while "-0.0001" holds another
  // digit and keeps it.
  if (written.starts_with('-') && written.find_first_not_of("-0.") == std::string::npos) {
    written.erase(0, 1);
  }
  text_ += written;
}

void JsonWriter::Boolean(bool value) {
  BeforeValue();
  text_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  text_ += "null";
}

std::string JsonWriter::Finish() { return text_ + '\n'; }

}  // namespace palvex
