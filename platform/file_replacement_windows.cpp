// Windows: the wide-character file functions, so that any name the system can hold works.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/file_replacement.h"

namespace palvex::platform {
namespace {

// The name a symbolic link (or junction) leads to, through every link on the way; "" when it
// leads nowhere that can be opened.
std::wstring FinalPathOf(HANDLE handle) {
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(handle, name.data(),
                                                   static_cast<DWORD>(name.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < name.size()) return std::wstring(name.data(), length);
    name.resize(length + 1);
  }
}

}  // namespace

Destination DestinationOf(const wchar_t* path) {
  if (path == nullptr || *path == L'\0') return {PathKind::kOther, L""};
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return {error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::kMissing
                                                                           : PathKind::kOther,
            path};
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return {PathKind::kOther, path};
  }
  // Device names (NUL, CON, COM1 ...) may report a plain file's attributes: the handle tells.
  // Opened through any link, so that a link's own file is what is replaced, beside itself.
  const HANDLE handle =
      CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {PathKind::kOther, path};
  Destination destination{PathKind::kOther, path};
  if (GetFileType(handle) == FILE_TYPE_DISK) {
    destination.kind = PathKind::kRegularFile;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      destination.final_path = FinalPathOf(handle);
      // A link whose file cannot be named is written through, never cut.
      if (destination.final_path.empty()) destination = {PathKind::kOther, path};
    }
  }
  CloseHandle(handle);
  return destination;
}

bool MayWrite(const wchar_t* path) {
  // A read-only file refuses here, as _wfopen refuses it for the converter's outputs.
  const HANDLE handle =
      CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

std::FILE* CreateNewFile(const wchar_t* path, const wchar_t* /*replaced*/,
                         CreateFailure& failure) {
  failure = CreateFailure::kNone;
  if (path == nullptr || *path == L'\0') {
    failure = CreateFailure::kOther;
    return nullptr;
  }
  // Shared for deletion, so that an interrupt can remove the file while it is being written.
  const HANDLE handle = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      failure = CreateFailure::kNameTaken;
    } else if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) {
      failure = CreateFailure::kFolderRefuses;
    } else {
      failure = CreateFailure::kOther;
    }
    return nullptr;
  }
  const int descriptor =
      _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (descriptor == -1) {
    CloseHandle(handle);
    DeleteFileW(path);
    failure = CreateFailure::kOther;
    return nullptr;
  }
  std::FILE* file = _fdopen(descriptor, "wb");
  if (file == nullptr) {
    _close(descriptor);
    DeleteFileW(path);
    failure = CreateFailure::kOther;
  }
  return file;
}

bool RenameOver(const wchar_t* from, const wchar_t* to) {
  // ReplaceFileW keeps what the old file was: its attributes, security and streams.
  if (GetFileAttributesW(to) != INVALID_FILE_ATTRIBUTES &&
      ReplaceFileW(to, from, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return true;
  }
  // Nothing there to replace, or a file system that cannot: a plain move.
  return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

bool RemoveFile(const wchar_t* path) { return DeleteFileW(path) != 0; }

std::wstring FolderOf(const std::wstring& path) {
  // Either slash, or the colon of a drive-relative name ("C:out.txt").
  const std::size_t separator = path.find_last_of(L"/\\:");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

}  // namespace palvex::platform
