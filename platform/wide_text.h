#pragma once

#include <string>
#include <string_view>

namespace palvex::platform {

// Command-line entries and paths are byte strings that are usually, but not always, UTF-8.
// DecodeBytes reads well-formed UTF-8 as characters and keeps every other byte as the lone
// surrogate U+DC00 + byte, which well-formed UTF-8 never yields; EncodeBytes reverses both,
// so EncodeBytes(DecodeBytes(b)) == b for every byte string b, whatever the locale.
// Where wchar_t has 16 bits (Windows), characters above U+FFFF are surrogate pairs, as in the
// system's own wide strings, and EncodeBytes turns such a pair into the one character's UTF-8.
std::wstring DecodeBytes(std::string_view bytes);
std::string EncodeBytes(std::wstring_view text);

}  // namespace palvex::platform
