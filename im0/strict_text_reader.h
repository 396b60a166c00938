#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "im0/encode_im0.h"
#include "im0/text_format.h"

namespace palvex {

// A place in a text, counted from 1: lines end at "\n".
struct TextPlace {
  std::int32_t line = 1;
  std::int32_t column = 1;
};

// IM0 bytes read from text, each with the place its value starts.
struct Im0TextBytes {
  Im0Data bytes;
  std::vector<TextPlace> places;  // one a byte
  TextPlace end;                  // just after the last value: where a missing byte belongs
};

// Which IM0 text `text` is, from its content: a command file starts with a quoted field,
// decimal text with a value of at most three digits ("73" for 'I'), hexadecimal text with a
// longer run of hexadecimal digits or with "49". Nullopt for anything else.
std::optional<TextFormat> DetectIm0Text(std::string_view text);

// Reads IM0 text strictly, for showing it. Decimal: values 0 to 255 between white space.
// Hexadecimal: two digits a value, white space allowed between values. Command file: quoted
// fields, each followed by a comma (the last one's may be missing), white space allowed
// between them: "CMDS", six two-digit date fields, "DLD", the count of the data fields, then
// two fields a byte, 48 plus its high four bits and 48 plus its low four bits. The palvex
// converter's own readers (h2p, d2p) are lenient and stay so. On failure `problem` is
// "line L, column C: what is wrong".
std::optional<Im0TextBytes> ReadStrictIm0Text(std::string_view text, TextFormat format,
                                        std::string& problem);

// Whether `text` is IM0 data as C source: after white space and comments, a value written
// "0x..", a "{", or a declaration that opens an array with "{" (as `palvex fit --format c`
// writes).
bool LooksLikeCArray(std::string_view text);

// Reads IM0 data written as C: the values between "{" and "}" after a declaration, or values
// alone; each 0x and one or two hexadecimal digits, or decimal 0 to 255, separated by commas
// or white space, a comma after the last allowed, comments (/* */ and //) anywhere between
// them. Whatever follows "}" (the ";" and a length constant) is not read. On failure `problem`
// is "line L, column C: what is wrong".
std::optional<Im0TextBytes> ReadStrictIm0CArray(std::string_view text, std::string& problem);

// "line L, column C".
std::string DescribePlace(TextPlace place);

}  // namespace palvex
