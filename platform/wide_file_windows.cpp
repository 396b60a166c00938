// Windows: the C runtime's own wide-path open, so that any file name the system can hold
// (Chinese, emoji, accented) opens as given.
#include <sys/stat.h>

#include <cstdio>

#include "platform/wide_file.h"

namespace palvex::platform {

std::FILE* WideOpen(const wchar_t* path, const wchar_t* mode) {
  // The runtime treats an empty name as a programming error, not as a file that is missing.
  if (path == nullptr || *path == L'\0') return nullptr;
  std::FILE* file = nullptr;
  if (_wfopen_s(&file, path, mode) != 0 || file == nullptr) return nullptr;
  // Windows itself refuses to open a directory as a file; checked here too, so that the
  // outcome does not rest on the file system or on an emulation of Windows.
  struct _stat64 status {};
  if (_fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) == _S_IFDIR) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

}  // namespace palvex::platform
