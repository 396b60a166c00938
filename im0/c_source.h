#pragma once

#include <string>
#include <string_view>

#include "im0/encode_im0.h"

namespace palvex {

// A C identifier made from a file's name without its folder and extension: every byte that
// is not an ASCII letter, digit or '_' becomes '_', and a name that would be empty, start with
// a digit or '_', or be a keyword of C or C++ gets the prefix "im0_".
std::string CIdentifier(std::string_view stem);

// IM0 data as C source for firmware, one form, stable from run to run:
//   /* IM0 image 8x8, 37 bytes */
//   const unsigned char NAME[] = {
//     0x49, 0x4d, 0x30, ... twelve bytes a line
//   };
//   const unsigned int NAME_len = 37;
// `name` must be an identifier (see CIdentifier).
std::string FormatIm0CSource(const Im0Data& data, std::string_view name);

}  // namespace palvex
