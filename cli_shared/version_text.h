#pragma once

#include <string>

namespace palvex {

// The text of --version, for every command: the version line and the copyright line, each
// ending in a newline.
std::wstring VersionText();

}  // namespace palvex
