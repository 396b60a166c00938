#pragma once

#include <string>
#include <string_view>

namespace palvex::platform {

// Command-line entries and paths are byte strings that are usually, but not always, UTF-8.
// DecodeBytes reads well-formed UTF-8 as characters and keeps every other byte as the lone
// surrogate U+DC00 + byte, which well-formed UTF-8 never yields; EncodeBytes reverses both,
// so EncodeBytes(DecodeBytes(b)) == b for every byte string b, whatever the locale.
std::wstring DecodeBytes(std::string_view bytes);
std::string EncodeBytes(std::wstring_view text);

// Appends the bytes of one character to out (see EncodeBytes).
void AppendEncoded(std::string& out, wchar_t character);

}  // namespace palvex::platform
