// Windows: the system's wide-name calls, so that any name the file system holds is listed and
// opened as it is.
#include <windows.h>

#include "platform/directory.h"

namespace palvex::platform {
namespace {

constexpr DWORD kNoAttributes = INVALID_FILE_ATTRIBUTES;

}  // namespace

bool IsFolder(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  // The failure value has every bit set, the directory bit included, so it must be ruled out
  // before that bit means anything.
  return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::vector<FolderEntry>> ListFolder(const wchar_t* path) {
  std::wstring pattern = path;
  if (!pattern.empty() && pattern.back() != L'/' && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    // The root of an empty drive has not even "." to match: that is a readable folder without
    // entries, not a failure.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<FolderEntry>{};
    return std::nullopt;
  }
  std::vector<FolderEntry> entries;
  do {
    const std::wstring name = found.cFileName;
    // In a do-while loop, continue goes to the condition, so the search still moves on to the next
    // name.
    if (name == L"." || name == L"..") continue;
    FolderEntry entry{name, EntryKind::kOther};
    const DWORD attributes = found.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      // A junction or a link to a folder is not walked into.
      if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) entry.kind = EntryKind::kFolder;
    } else if ((attributes & FILE_ATTRIBUTE_DEVICE) == 0) {
      entry.kind = EntryKind::kFile;
    }
    entries.push_back(std::move(entry));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return entries;
}

bool MakeFolders(const std::wstring& path) {
  // "C:\a\b" gives "C:", which is skipped, then "C:\a" and "C:\a\b". The last part is the whole
  // path, as substr takes npos for the rest.
  for (std::size_t end = path.find_first_of(L"/\\", 1);; end = path.find_first_of(L"/\\", end + 1)) {
    const std::wstring part = path.substr(0, end);
    // "C:" alone is a drive, not a folder to create.
    if (!part.empty() && part.back() != L':' && !CreateDirectoryW(part.c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      return false;
    }
    if (end == std::wstring::npos) break;
  }
  return IsFolder(path.c_str());
}

// The volume and the file's index there.
std::optional<FileIdentity> IdentityOf(const wchar_t* path) {
  // Access 0 is enough to query the file without reading it. Backup semantics are what let a
  // folder be opened at all, and links are followed, so a link and its target give the same
  // identity.
  const HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(file, &information) != 0;
  CloseHandle(file);
  if (!known) return std::nullopt;
  // The high half is widened before the shift, which a 32-bit value could not take: high 1 and low
  // 2 give 0x100000002.
  return FileIdentity{information.dwVolumeSerialNumber,
                      (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

std::size_t RootLength(const std::wstring& path) {
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // \\server\share\ (or \\?\C:\): the server and the share name are the root.
    std::size_t end = 2;
    // Each round passes one name and the separator after it. For "\\srv\pub\a", end goes from 2 to
    // 6, then to 10, leaving "a"; a path that stops early ends the root at its own length.
    for (int names = 0; names < 2 && end < path.size(); ++names) {
      while (end < path.size() && !IsSeparator(path[end])) ++end;
      if (end < path.size()) ++end;
    }
    return end;
  }
  if (path.size() >= 2 && path[1] == L':') {
    // "C:\a" has the root "C:\", but "C:a" only "C:", as it is read from that drive's current
    // folder.
    return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  }
  return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

std::wstring ComparableName(const std::wstring& name) {
  std::wstring upper = name;
  // Works in place on the copy and by length, so the caller's spelling is kept.
  if (!upper.empty()) CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  return upper;
}

bool FolderAllowsCreating(const wchar_t*) { return true; }

}  // namespace palvex::platform
