#pragma once

#include <optional>
#include <string>

#include "im0/im0_text_image.h"

namespace palvex {

// Reads `path` ("-": standard input; `name` is what messages call it) and tells from its
// content what it is: a PNG (then the IM0 data p2h makes of it) or IM0 text of any of the
// three kinds, read strictly by ReadIm0TextImage, as the page reads it. Prints one
// "Error... " line saying where and what on failure (a PNG that libpng refuses: its own lines
// first).
std::optional<Im0Image> ReadViewInput(const std::wstring& path, const std::wstring& name);

}  // namespace palvex
