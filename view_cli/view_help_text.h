#pragma once

#include <string_view>

namespace palvex {

// The text of `palvex view --help`, ending in a newline.
extern const std::wstring_view kViewHelpText;

}  // namespace palvex
