#pragma once

#include <string>
#include <string_view>

namespace palvex {

// The text of --help, without a newline after its last line.
extern const std::wstring_view kUsageText;

// The text of --version: the version line and the copyright line, each ending in a newline.
std::wstring VersionText();

}  // namespace palvex
