#pragma once

#include <string_view>

namespace palvex {

// The text of --help, without a newline after its last line.
extern const std::wstring_view kUsageText;

}  // namespace palvex
