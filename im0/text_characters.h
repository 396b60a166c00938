#pragma once

// The characters IM0 texts are made of, classified without the locale (palvex sets none, and
// a text reads the same everywhere). A byte above 0x7F, as a plain char or a negative int, is
// none of them.
namespace palvex::im0 {

// The white space of the C locale.
constexpr bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// 0 to 15 for a hexadecimal digit of either case, -1 for anything else.
constexpr int HexDigitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace palvex::im0
