/*
 * Reads IM0 bytes written as decimal, hexadecimal, a command file or C source, and pairs each byte
 * with the line and column where its value starts. The readers walk the text with a Cursor, which
 * counts lines and columns as it moves, and stop at the first error: Fail words the problem, and
 * nullopt takes the place of the bytes read so far. A command file is split into fields first and
 * checked afterwards, since its count is compared with the fields that follow it. DetectIm0Text
 * and LooksLikeCArray look only far enough to tell the kinds of text apart, so a text they
 * recognise can still fail to read.
 */
#include "im0/strict_text_reader.h"

#include <array>
#include <cstdio>

#include "im0/text_characters.h"

namespace palvex {
namespace {

using im0::HexDigitValue;
using im0::IsDigit;
using im0::IsSpace;

// A character as a message shows it: quoted when printable, its byte value otherwise.
std::string Shown(char c) {
  // Named in words, as a quote inside quotes would show as three in a row.
  if (c == '"') return "a quote";
  if (c >= ' ' && c <= '~') return std::string("\"") + c + '"';
  char text[16];
  // The inner cast stops sign extension where char is signed: 0xE9 shows as "byte 0xE9", not "byte
  // 0xFFFFFFE9".
  std::snprintf(text, sizeof text, "byte 0x%02X",
                static_cast<unsigned>(static_cast<unsigned char>(c)));
  return text;
}

// A value as a message quotes it, cut short when long.
std::string Quoted(std::string_view value) {
  constexpr std::size_t kLongest = 16;
  std::string quoted(1, '"');
  quoted.append(value.substr(0, kLongest));
  // Sixteen characters are shown whole; of seventeen, the first sixteen and then "...".
  if (value.size() > kLongest) quoted.append("...");
  quoted.push_back('"');
  return quoted;
}

// Walks a text one character at a time, keeping the place.
class Cursor {
 public:
  // Only a view is kept: the characters must outlive the cursor and the words it hands out.
  explicit Cursor(std::string_view text) : text_(text) {}

  bool AtEnd() const { return at_ >= text_.size(); }
  // Needs !AtEnd(), as Advance does; the loops test that first.
  char Peek() const { return text_[at_]; }
  TextPlace place() const { return place_; }
  std::size_t offset() const { return at_; }

  void Advance() {
    // The newline is the last column of its own line. Columns count bytes, so a tab is one column
    // and a two-byte UTF-8 character is two.
    if (text_[at_++] == '\n') {
      ++place_.line;
      place_.column = 1;
    } else {
      ++place_.column;
    }
  }

  void SkipSpace() {
    while (!AtEnd() && IsSpace(Peek())) Advance();
  }

  bool StartsWith(std::string_view prefix) const {
    // At the end the substring is empty, so this can be asked without an AtEnd test.
    return text_.substr(at_).starts_with(prefix);
  }

  // The characters from `start` up to the cursor.
  std::string_view Between(std::size_t start) const { return text_.substr(start, at_ - start); }

  // The characters up to the next white space (or the end).
  std::string_view Word() {
    // The word is empty if the cursor stands on white space or at the end; callers that need a
    // character skip white space and test AtEnd first.
    const std::size_t start = at_;
    while (!AtEnd() && !IsSpace(Peek())) Advance();
    return text_.substr(start, at_ - start);
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  TextPlace place_;
};

// Returns the readers' own failure value, so that they can report and leave in one statement;
// functions with another return type ignore it and return their own.
std::optional<Im0TextBytes> Fail(std::string& problem, TextPlace place, const std::string& what) {
  problem = DescribePlace(place) + ": " + what;
  return std::nullopt;
}

std::optional<Im0TextBytes> ReadDecimal(std::string_view text, std::string& problem) {
  Im0TextBytes read;
  Cursor cursor(text);
  // White space is skipped before each test for the end, so trailing white space ends the loop and
  // a word is never empty.
  for (cursor.SkipSpace(); !cursor.AtEnd(); cursor.SkipSpace()) {
    const TextPlace place = cursor.place();
    const std::string_view word = cursor.Word();
    int value = 0;
    for (const char c : word) {
      if (!IsDigit(c)) {
        return Fail(problem, place, Quoted(word) + " is not a decimal number");
      }
      value = value * 10 + (c - '0');
      // Tested after each digit, so value never passes 255 * 10 + 9 = 2559 and a long run of
      // digits cannot overflow it. Leading zeros are accepted: "007" is 7.
      if (value > 255) {
        return Fail(problem, place, Quoted(word) + " is more than a byte holds (255)");
      }
    }
    read.bytes.push_back(static_cast<std::uint8_t>(value));
    read.places.push_back(place);
  }
  // The loop has already skipped any trailing white space, so this is the end of the text.
  read.end = cursor.place();
  return read;
}

std::optional<Im0TextBytes> ReadHexadecimal(std::string_view text, std::string& problem) {
  Im0TextBytes read;
  Cursor cursor(text);
  for (cursor.SkipSpace(); !cursor.AtEnd(); cursor.SkipSpace()) {
    std::array<int, 2> digits{};
    const TextPlace place = cursor.place();
    for (int& digit : digits) {
      // White space may separate values but not the two digits of one: "494D" and "49 4D" both
      // give two bytes, while "4 94D" fails at the lone 4.
      if (cursor.AtEnd() || IsSpace(cursor.Peek())) {
        return Fail(problem, place,
                    "a value of one digit: hexadecimal values are two digits each");
      }
      digit = HexDigitValue(cursor.Peek());
      if (digit < 0) {
        // Points at the bad character itself, which may be the second of the pair, not at the
        // start of the value.
        return Fail(problem, cursor.place(), Shown(cursor.Peek()) + " is not a hexadecimal digit");
      }
      cursor.Advance();
    }
    read.bytes.push_back(static_cast<std::uint8_t>(digits[0] * 16 + digits[1]));
    read.places.push_back(place);
  }
  read.end = cursor.place();
  return read;
}

// ---- The command file -------------------------------------------------------------------

struct Field {
  // A view into the text without the quotes, valid only as long as the text is.
  std::string_view value;
  TextPlace place;  // of its opening quote
};

// The fields before the data, after "CMDS" (field 1).
constexpr std::array<const char*, 6> kDateFields = {"year", "month", "day",
                                                    "hour", "minute", "second"};
// "CMDS" is index 0 and the six date fields are 1 to 6. Messages count from 1, which FieldName
// sees to.
constexpr std::size_t kDldField = 7;        // 0-based: field 8
constexpr std::size_t kCountField = 8;      // field 9
constexpr std::size_t kFirstDataField = 9;  // field 10

std::string FieldName(std::size_t index) {
  return "field " + std::to_string(index + 1);
}

// Splits the text into its quoted fields; false, with the problem, where it breaks the form.
bool SplitFields(std::string_view text, std::vector<Field>& fields, TextPlace& end,
                 std::string& problem) {
  Cursor cursor(text);
  for (cursor.SkipSpace(); !cursor.AtEnd(); cursor.SkipSpace()) {
    // Taken before the field is stored, while the size is still this field's index.
    const std::string name = FieldName(fields.size());
    if (cursor.Peek() != '"') {
      Fail(problem, cursor.place(),
           Shown(cursor.Peek()) + " where " + name + " should start with a quote");
      return false;
    }
    Field field{{}, cursor.place()};
    cursor.Advance();
    const std::size_t start = cursor.offset();
    std::size_t length = 0;
    // Stopping at a newline too keeps a forgotten quote from swallowing the lines below, so the
    // error names the field where it happened. There are no escapes: the next quote always closes
    // the field.
    for (; !cursor.AtEnd() && cursor.Peek() != '"' && cursor.Peek() != '\n'; cursor.Advance()) {
      ++length;
    }
    if (cursor.AtEnd() || cursor.Peek() != '"') {
      Fail(problem, field.place, name + " has no closing quote on its line");
      return false;
    }
    cursor.Advance();
    field.value = text.substr(start, length);
    fields.push_back(field);
    // A comma ends every field; the last one's may be missing.
    cursor.SkipSpace();
    if (cursor.AtEnd()) break;
    if (cursor.Peek() != ',') {
      Fail(problem, cursor.place(),
           Shown(cursor.Peek()) + " where a comma should follow " + name);
      return false;
    }
    cursor.Advance();
  }
  // Both ways out of the loop leave the cursor at the end of the text, which is where
  // ReadCommandFile reports a field that the file lacks.
  end = cursor.place();
  return true;
}

std::optional<std::int64_t> WholeNumber(std::string_view value) {
  // Nine digits at most, so the number stays at or below 999999999 and cannot overflow. The limit
  // counts leading zeros too, and a sign fails the digit test below.
  if (value.empty() || value.size() > 9) return std::nullopt;
  std::int64_t number = 0;
  for (const char c : value) {
    if (!IsDigit(c)) return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

std::optional<Im0TextBytes> ReadCommandFile(std::string_view text, std::string& problem) {
  std::vector<Field> fields;
  Im0TextBytes read;
  // Places the end in read.end, which the lambda below relies on.
  if (!SplitFields(text, fields, read.end, problem)) return std::nullopt;

  // A field that the file lacks: where the file ends.
  const auto missing = [&](std::size_t index, const std::string& what) {
    return Fail(problem, read.end,
                "the file ends before " + FieldName(index) + " (" + what + ")");
  };
  if (fields.empty()) return missing(0, "\"CMDS\"");
  if (fields[0].value != "CMDS") {
    return Fail(problem, fields[0].place,
                FieldName(0) + " is " + Quoted(fields[0].value) +
                    ", where a command file starts with \"CMDS\"");
  }
  for (std::size_t i = 0; i < kDateFields.size(); ++i) {
    const std::size_t index = 1 + i;
    if (index >= fields.size()) return missing(index, kDateFields[i]);
    const std::string_view value = fields[index].value;
    // Only the form is checked, not the calendar: "99" passes as a month.
    if (value.size() != 2 || !IsDigit(value[0]) || !IsDigit(value[1])) {
      return Fail(problem, fields[index].place,
                  FieldName(index) + " (" + kDateFields[i] + ") is " + Quoted(value) +
                      ", not two digits");
    }
  }
  if (kDldField >= fields.size()) return missing(kDldField, "\"DLD\"");
  if (fields[kDldField].value != "DLD") {
    return Fail(problem, fields[kDldField].place,
                FieldName(kDldField) + " is " + Quoted(fields[kDldField].value) +
                    ", where the date is followed by \"DLD\"");
  }
  if (kCountField >= fields.size()) return missing(kCountField, "the count of data fields");
  const std::optional<std::int64_t> count = WholeNumber(fields[kCountField].value);
  if (!count) {
    return Fail(problem, fields[kCountField].place,
                FieldName(kCountField) + " (the count of data fields) is " +
                    Quoted(fields[kCountField].value) + ", not a whole number");
  }

  // The data fields are checked before they are counted, so a malformed one is reported at its own
  // place even when the count is wrong too.
  for (std::size_t index = kFirstDataField; index < fields.size(); ++index) {
    const std::optional<std::int64_t> value = WholeNumber(fields[index].value);
    // The size test is needed beside the range: "048" is the number 48, but the decoding below
    // takes exactly two characters.
    if (!value || fields[index].value.size() != 2 || *value < 48 || *value > 63) {
      return Fail(problem, fields[index].place,
                  FieldName(index) + " is " + Quoted(fields[index].value) +
                      ", not 48 to 63 (48 plus four bits of a byte)");
    }
  }
  // Cannot wrap below zero: the count field is known to exist, so there are at least nine fields.
  const std::size_t data_fields = fields.size() - kFirstDataField;
  if (static_cast<std::int64_t>(data_fields) != *count) {
    return Fail(problem, fields[kCountField].place,
                FieldName(kCountField) + " (the count of data fields) is " +
                    std::to_string(*count) + ", but " + std::to_string(data_fields) +
                    (data_fields == 1 ? " data field follows" : " data fields follow"));
  }
  // Reached only when the count agrees with the fields, so the count itself is odd. Zero data
  // fields pass and give an empty result.
  if (data_fields % 2 != 0) {
    return Fail(problem, fields.back().place,
                FieldName(fields.size() - 1) +
                    ", the last, is half a byte: each byte takes two fields");
  }
  for (std::size_t index = kFirstDataField; index < fields.size(); index += 2) {
    // The even number of fields makes index + 1 valid. For example, "52","57" gives high 4 and low
    // 9, and 4 * 16 + 9 is 73, the 'I' of the signature.
    const int high = (fields[index].value[0] - '0') * 10 + (fields[index].value[1] - '0') - 48;
    const int low =
        (fields[index + 1].value[0] - '0') * 10 + (fields[index + 1].value[1] - '0') - 48;
    read.bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    read.places.push_back(fields[index].place);
  }
  return read;
}

// ---- C source ---------------------------------------------------------------------------

// Skips white space and comments; false, with the problem, at a comment that never ends.
bool SkipSpaceAndComments(Cursor& cursor, std::string& problem) {
  // Goes round again after each comment, since more white space or another comment may follow; it
  // succeeds only where neither does.
  for (;;) {
    cursor.SkipSpace();
    if (!cursor.StartsWith("/*") && !cursor.StartsWith("//")) return true;
    const TextPlace start = cursor.place();
    const bool block = cursor.StartsWith("/*");
    cursor.Advance();
    cursor.Advance();
    while (!cursor.AtEnd() && !(block ? cursor.StartsWith("*/") : cursor.Peek() == '\n')) {
      cursor.Advance();
    }
    // A line comment needs no closing: it may run to the end of the text, and its newline is left
    // for SkipSpace.
    if (block) {
      if (cursor.AtEnd()) {
        Fail(problem, start, "a comment that is never closed with */");
        return false;
      }
      cursor.Advance();
      cursor.Advance();
    }
  }
}

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// One value of a C array at the cursor: 0x and one or two hexadecimal digits, or decimal.
std::optional<std::uint8_t> ReadCValue(Cursor& cursor, std::string& problem) {
  const TextPlace place = cursor.place();
  const std::size_t start = cursor.offset();
  // Takes letters, digits and underscores together, so that "12u" is rejected and quoted whole
  // instead of being read as 12 with a stray letter after it.
  while (!cursor.AtEnd() && (IsNameStart(cursor.Peek()) || IsDigit(cursor.Peek()))) {
    cursor.Advance();
  }
  const std::string_view word = cursor.Between(start);
  // Empty at punctuation, such as a second comma or a minus sign, or at the end of the text.
  if (word.empty()) {
    Fail(problem, place,
         cursor.AtEnd() ? std::string("the array ends without \"}\"")
                        : Shown(cursor.Peek()) + " where a value should start");
    return std::nullopt;
  }
  int value = 0;
  // A bare "0x" has no digits and goes on to the decimal loop, which rejects it at the x.
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    const std::string_view digits = word.substr(2);
    for (const char c : digits) {
      // The length is tested with the first digit, before value can grow past two digits.
      if (HexDigitValue(c) < 0 || digits.size() > 2) {
        Fail(problem, place, Quoted(word) + " is not a byte: 0x and one or two hexadecimal digits");
        return std::nullopt;
      }
      value = value * 16 + HexDigitValue(c);
    }
    return static_cast<std::uint8_t>(value);
  }
  for (const char c : word) {
    if (!IsDigit(c)) {
      Fail(problem, place, Quoted(word) + " is not a byte: 0x00 to 0xff, or 0 to 255");
      return std::nullopt;
    }
    // Base 10 whatever the leading zeros: "010" is 10.
    value = value * 10 + (c - '0');
    if (value > 255) {
      Fail(problem, place, Quoted(word) + " is more than a byte holds (255)");
      return std::nullopt;
    }
  }
  return static_cast<std::uint8_t>(value);
}

bool IsHexadecimalWord(std::string_view word) {
  for (const char c : word) {
    if (HexDigitValue(c) < 0) return false;
  }
  // Without this an empty word would count as hexadecimal, as the loop finds nothing wrong in it.
  return !word.empty();
}

bool IsDecimalWord(std::string_view word) {
  for (const char c : word) {
    if (!IsDigit(c)) return false;
  }
  return !word.empty();
}

}  // namespace

std::string DescribePlace(TextPlace place) {
  return "line " + std::to_string(place.line) + ", column " + std::to_string(place.column);
}

std::optional<TextFormat> DetectIm0Text(std::string_view text) {
  Cursor cursor(text);
  cursor.SkipSpace();
  if (cursor.AtEnd()) return std::nullopt;
  if (cursor.Peek() == '"') return TextFormat::kCommandFile;
  const std::string_view word = cursor.Word();
  // 'I' is 73 in decimal and 49 in hexadecimal: the signature tells the two apart. Past a
  // damaged signature, the length of the first value does.
  if (word == "73") return TextFormat::kDecimal;
  // Must come before the decimal test, which would claim a lone "49".
  if (word.starts_with("49")) return TextFormat::kHexadecimal;
  // After this, a run of digits too long for a byte, such as "123456", is taken as hexadecimal,
  // and so is "4D" for its letter.
  if (IsDecimalWord(word) && word.size() <= 3) return TextFormat::kDecimal;
  if (IsHexadecimalWord(word)) return TextFormat::kHexadecimal;
  return std::nullopt;
}

bool LooksLikeCArray(std::string_view text) {
  Cursor cursor(text);
  std::string ignored;
  // An unclosed comment just means no here, so its message is dropped.
  if (!SkipSpaceAndComments(cursor, ignored) || cursor.AtEnd()) return false;
  if (cursor.StartsWith("0x") || cursor.StartsWith("0X") || cursor.Peek() == '{') return true;
  // A declaration: a word that no other IM0 text starts with, and an array's brace after it.
  const std::string_view word = cursor.Word();
  // The cursor stands on a character that is not white space, so the word has a front. Hexadecimal
  // text can also start with a letter, as "FF" does, so such words are ruled out; "const" passes,
  // and then needs a "{" after it.
  return IsNameStart(word.front()) && !IsHexadecimalWord(word) &&
         text.find('{', cursor.offset()) != std::string_view::npos;
}

std::optional<Im0TextBytes> ReadStrictIm0CArray(std::string_view text, std::string& problem) {
  Im0TextBytes read;
  Cursor cursor(text);
  if (!SkipSpaceAndComments(cursor, problem)) return std::nullopt;
  // The declaration, read no further than to its brace.
  const bool braced = !cursor.AtEnd() && !IsDigit(cursor.Peek());
  // Any start but a digit is taken for a declaration or the brace itself. Comments are skipped on
  // the way, so a "{" inside one does not open the array.
  if (braced) {
    while (!cursor.AtEnd() && cursor.Peek() != '{') {
      cursor.Advance();
      if (!SkipSpaceAndComments(cursor, problem)) return std::nullopt;
    }
    if (cursor.AtEnd()) return Fail(problem, cursor.place(), "no \"{\" opens the array");
    cursor.Advance();
  }
  for (;;) {
    if (!SkipSpaceAndComments(cursor, problem)) return std::nullopt;
    // Only bare values may stop at the end of the text. A braced array goes on to ReadCValue,
    // which finds no word there and reports the missing "}".
    if (cursor.AtEnd() && !braced) break;
    if (braced && !cursor.AtEnd() && cursor.Peek() == '}') break;
    const TextPlace place = cursor.place();
    const std::optional<std::uint8_t> value = ReadCValue(cursor, problem);
    if (!value) return std::nullopt;
    read.bytes.push_back(*value);
    read.places.push_back(place);
    if (!SkipSpaceAndComments(cursor, problem)) return std::nullopt;
    // At most one comma is taken, and none is required: "1 2" and "1, 2" read alike, while "1,,2"
    // fails at the second comma. After a last comma, the loop meets "}" and ends.
    if (!cursor.AtEnd() && cursor.Peek() == ',') cursor.Advance();
  }
  // The place of the closing "}", or the end of the text for bare values.
  read.end = cursor.place();
  return read;
}

std::optional<Im0TextBytes> ReadStrictIm0Text(std::string_view text, TextFormat format,
                                        std::string& problem) {
  switch (format) {
    case TextFormat::kDecimal: return ReadDecimal(text, problem);
    case TextFormat::kHexadecimal: return ReadHexadecimal(text, problem);
    case TextFormat::kCommandFile: return ReadCommandFile(text, problem);
  }
  // Reached only for a value that is none of the enumerators; `problem` is then left as it was.
  return std::nullopt;
}

}  // namespace palvex
