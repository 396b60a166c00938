#pragma once

#include <string>

namespace palvex {

// Whether two output paths name one file however they are spelt ("a.txt", "./a.txt",
// "sub/../a.txt", a link): the same existing file, or, where neither exists yet, the same name
// in the same folder. "-" is only ever itself.
bool SamePlace(const std::wstring& first, const std::wstring& second);

}  // namespace palvex
