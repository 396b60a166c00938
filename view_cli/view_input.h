#pragma once

#include <string>

#include "im0/im0_text_image.h"
#include "image/expected.h"

namespace palvex {

// Reads `path` ("-": standard input; `name` is what problems call it) and tells from its
// content what it is: a PNG (then the IM0 data p2h makes of it) or IM0 text of any of the
// three kinds, read strictly by ReadIm0TextImage, as the page reads it. The problem says where
// and what (for a PNG that libpng refuses, its own line came first, as it met it).
Expected<Im0Image> ReadViewInput(const std::wstring& path, const std::wstring& name);

}  // namespace palvex
