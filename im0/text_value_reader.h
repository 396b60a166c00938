#pragma once

#include <cstdint>
#include <cstdio>

#include "im0/text_format.h"

namespace palvex {

// Reads the values of IM0 text one at a time.
//
// Decimal: integers separated by white space, each optionally signed. The first token that
// is not a number, or a number outside 32 bits, stops the reading where it stands: it and
// every later value read as 0, as does the end of the file.
//
// Hexadecimal: values of exactly two characters, nothing between them; each pair is read as
// a base-16 number after optional white space and a sign, up to the first character that is
// not a digit (a pair without digits is 0). The end of the file counts as such a character.
class TextValueReader {
 public:
  TextValueReader(std::FILE* file, TextFormat format) : file_(file), format_(format) {}

  std::int32_t ReadValue();

  // True once every later value is bound to read as 0.
  bool exhausted() const { return exhausted_; }

 private:
  std::int32_t ReadDecimal();
  std::int32_t ReadHexadecimalPair();

  std::FILE* file_;
  TextFormat format_;
  bool exhausted_ = false;
};

}  // namespace palvex
