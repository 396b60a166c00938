#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image/expected.h"
#include "image/indexed_image.h"

namespace palvex {

// An input of `palvex view` as IM0 data: the image it holds and what it was.
struct ViewedImage {
  IndexedImage image;       // the palette as stored, `used` marking the colours pixels use
  std::int64_t bytes = 0;   // of IM0 data
  std::string kind;         // "decimal IM0 text", "hexadecimal IM0 text", ..., UTF-8
};

// Reads `path` ("-": standard input; `name` is what messages call it) and tells from its
// content what it is: a PNG (then the IM0 data p2h makes of it) or IM0 text of any of the
// three kinds, read strictly. The problem says where and what (for a PNG that libpng refuses,
// its own line came first, as it met it).
Expected<ViewedImage> ReadViewInput(const std::wstring& path, const std::wstring& name);

}  // namespace palvex
