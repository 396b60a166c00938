/*
 * Builds C source text from IM0 bytes. CIdentifier turns a file stem into a usable array name, and
 * FormatIm0CSource puts the name it is given, unchecked, into both declarations around the hex
 * bytes. Neither keeps state, so equal arguments give equal text.
 */
#include "im0/c_source.h"

#include <algorithm>
#include <iterator>

#include "im0/text_characters.h"

namespace palvex {
namespace {

// Words that cannot name an array in C or C++.
constexpr std::string_view kKeywords[] = {
    "_Alignas", "_Alignof", "_Atomic", "_Bool", "_Complex", "_Generic", "_Imaginary",
    "_Noreturn", "_Static_assert", "_Thread_local", "alignas", "alignof", "and", "and_eq",
    "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch", "char", "char16_t",
    "char32_t", "char8_t", "class", "co_await", "co_return", "co_yield", "compl", "concept",
    "const", "const_cast", "consteval", "constexpr", "constinit", "continue", "decltype",
    "default", "delete", "do", "double", "dynamic_cast", "else", "enum", "explicit", "export",
    "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int", "long",
    "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or",
    "or_eq", "private", "protected", "public", "register", "reinterpret_cast", "requires",
    "restrict", "return", "short", "signed", "sizeof", "static", "static_assert",
    "static_cast", "struct", "switch", "template", "this", "thread_local", "throw", "true",
    "try", "typedef", "typeid", "typename", "typeof", "typeof_unqual", "union", "unsigned",
    "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq"};

constexpr int kBytesPerLine = 12;

// Works on single bytes, so a two-byte UTF-8 letter becomes two underscores in CIdentifier.
bool IsIdentifierByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || im0::IsDigit(c) || c == '_';
}

}  // namespace

std::string CIdentifier(std::string_view stem) {
  std::string name(stem);
  for (char& c : name) {
    if (!IsIdentifierByte(c)) c = '_';
  }
  // Looked up after the replacement, which can itself make a keyword: "co-await" has become
  // "co_await" by now.
  const bool keyword = std::find(std::begin(kKeywords), std::end(kKeywords), name) != std::end(kKeywords);
  // A leading '_' is the implementation's at file scope.
  if (name.empty() || im0::IsDigit(name.front()) || name.front() == '_' || keyword) {
    // "8x8" becomes "im0_8x8" and an empty stem becomes "im0_"; no keyword in the list begins with
    // this prefix, so one pass is enough.
    name.insert(0, "im0_");
  }
  return name;
}

std::string FormatIm0CSource(const Im0Data& data, std::string_view name) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  const std::string bytes = std::to_string(data.size());
  std::string text = "/* IM0 image ";
  // Bytes 5 and 6 hold width and height; data too short to have both gets a comment without them.
  if (data.size() > 6) text += std::to_string(data[5]) + 'x' + std::to_string(data[6]) + ", ";
  text += bytes + " bytes */\nconst unsigned char ";
  text.append(name);
  text += "[] = {";
  for (std::size_t i = 0; i < data.size(); ++i) {
    text += i % kBytesPerLine == 0 ? "\n  " : " ";
    text += "0x";
    text += kHexDigits[data[i] >> 4];
    text += kHexDigits[data[i] & 15];
    // The comma after the last byte is legal in a C initializer, so the last byte needs no special
    // case.
    text += ',';
  }
  text += "\n};\nconst unsigned int ";
  text.append(name);
  text += "_len = " + bytes + ";\n";
  return text;
}

}  // namespace palvex
