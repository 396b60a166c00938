// Windows: the wide-character file functions, so that any name the system can hold works.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "platform/file_replacement.h"

namespace palvex::platform {

PathKind KindOfPath(const wchar_t* path) {
  if (path == nullptr || *path == L'\0') return PathKind::kOther;
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::kMissing
                                                                           : PathKind::kOther;
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                     FILE_ATTRIBUTE_DEVICE)) != 0) {
    return PathKind::kOther;
  }
  // Device names (NUL, CON, COM1 ...) may report a plain file's attributes: the handle tells.
  const HANDLE handle =
      CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return PathKind::kOther;
  const bool on_disk = GetFileType(handle) == FILE_TYPE_DISK;
  CloseHandle(handle);
  return on_disk ? PathKind::kRegularFile : PathKind::kOther;
}

std::FILE* CreateNewFile(const wchar_t* path) {
  if (path == nullptr || *path == L'\0') return nullptr;
  const HANDLE handle = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const int descriptor =
      _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (descriptor == -1) {
    CloseHandle(handle);
    DeleteFileW(path);
    return nullptr;
  }
  std::FILE* file = _fdopen(descriptor, "wb");
  if (file == nullptr) {
    _close(descriptor);
    DeleteFileW(path);
  }
  return file;
}

bool RenameOver(const wchar_t* from, const wchar_t* to) {
  return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

bool RemoveFile(const wchar_t* path) { return DeleteFileW(path) != 0; }

std::wstring FolderOf(const std::wstring& path) {
  // Either slash, or the colon of a drive-relative name ("C:out.txt").
  const std::size_t separator = path.find_last_of(L"/\\:");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

}  // namespace palvex::platform
