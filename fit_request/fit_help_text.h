#pragma once

#include <string_view>

namespace palvex {

// The text of `palvex fit --help`, ending in a newline.
extern const std::wstring_view kFitHelpText;

}  // namespace palvex
