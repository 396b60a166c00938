#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "image/indexed_image.h"

namespace palvex {

// Where IM0 data breaks a rule, and how.
struct Im0Problem {
  std::size_t byte = 0;  // the offset at fault; the data's length when it ends too early
  std::string message;   // names the byte and its field, e.g. "byte 7 (bits per index) is 3, ..."
};

// Reads IM0 data strictly, for showing it: every header field must be one that IM0 data can
// hold and agree with the others and with the data's length, and every index must name a
// palette colour. The image keeps the palette as stored (every entry, in order) and marks
// the colours that pixels use. On failure `problem` says which byte and what is wrong.
std::optional<IndexedImage> DecodeIm0(std::span<const std::uint8_t> data, Im0Problem& problem);

}  // namespace palvex
