/*
 * Answers questions about folders and files through POSIX calls. Wide paths are encoded to bytes
 * before each system call, and names read from a folder are decoded back. A path that cannot be
 * looked up yields false or nullopt, and no state is kept between calls.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/wide_text.h"

namespace palvex::platform {

bool IsFolder(const wchar_t* path) {
  struct stat status {};
  return stat(EncodeBytes(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::optional<std::vector<FolderEntry>> ListFolder(const wchar_t* path) {
  const std::string folder = EncodeBytes(path);
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return std::nullopt;
  std::vector<FolderEntry> entries;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string full = folder.ends_with('/') ? folder + name : folder + '/' + name;
    FolderEntry found{DecodeBytes(name), EntryKind::kOther};
    struct stat status {};
    // lstat sees a link itself, so a link to a folder fails here, and the stat below finds no
    // regular file either: it stays kOther, as a dangling link does.
    if (lstat(full.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      found.kind = EntryKind::kFolder;
    } else if (stat(full.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      found.kind = EntryKind::kFile;
    }
    entries.push_back(std::move(found));
  }
  closedir(listing);
  return entries;
}

bool MakeFolders(const std::wstring& path) {
  // The search starts at 1 to pass over a leading slash: "/a/b" gives "/a", then "/a/b".
  const std::string bytes = EncodeBytes(path);
  // Each folder on the way down, the last one included.
  for (std::size_t end = bytes.find('/', 1);; end = bytes.find('/', end + 1)) {
    const std::string part = bytes.substr(0, end);
    // EEXIST also covers a plain file in the way; the closing IsFolder turns that into false.
    if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    // Leaves before the loop's step, where npos + 1 would wrap to 0 and start over.
    if (end == std::string::npos) break;
  }
  return IsFolder(path.c_str());
}

std::optional<FileIdentity> IdentityOf(const wchar_t* path) {
  struct stat status {};
  if (stat(EncodeBytes(path).c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
}

bool IsSeparator(wchar_t c) { return c == L'/'; }

std::size_t RootLength(const std::wstring& path) { return path.starts_with(L'/') ? 1 : 0; }

std::wstring ComparableName(const std::wstring& name) { return name; }

bool FolderAllowsCreating(const wchar_t* path) {
  // The superuser passes unless the file system itself is read-only, as when creating.
  return access(EncodeBytes(path).c_str(), W_OK | X_OK) == 0;
}

}  // namespace palvex::platform
