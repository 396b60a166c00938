/*
 * Passes path and mode straight to the platform's wide-character open.
 */
#include "convert_cli/open_file.h"

#include "platform/wide_file.h"

namespace palvex {

std::FILE* OpenFile(const wchar_t* path, const wchar_t* mode) {
  return platform::WideOpen(path, mode);
}

}  // namespace palvex
