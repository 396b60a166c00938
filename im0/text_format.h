#pragma once

namespace palvex {

// How IM0 bytes are written as text: decimal and hexadecimal can be read back, the command
// file is written only.
enum class TextFormat : int { kDecimal = 0, kHexadecimal = 1, kCommandFile = 2 };

}  // namespace palvex
