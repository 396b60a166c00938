#pragma once

#include <cstdio>

namespace palvex {

// Opens a file by wide-character path in a C mode ("rb", "wb", "r", "w"); null when it
// cannot be opened for any reason. The caller reports the failure and closes the stream.
std::FILE* OpenFile(const wchar_t* path, const wchar_t* mode);

}  // namespace palvex
