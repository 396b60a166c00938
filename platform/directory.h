#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace palvex::platform {

// Folders, for fitting whole sets of files. Paths are the bytes they stand for (see
// DecodeBytes) on POSIX, the system's names on Windows, as for the other file functions.

// What one name in a folder stands for.
enum class EntryKind {
  kFile,    // a regular file, also through a link
  kFolder,  // a folder itself, not a link to one, so that walking a tree cannot loop
  kOther,
};

struct FolderEntry {
  std::wstring name;  // the name alone, without the folder
  EntryKind kind = EntryKind::kOther;
};

// Whether `path` names a folder (through a link too).
bool IsFolder(const wchar_t* path);

// The entries of a folder, "." and ".." left out, in no particular order; nullopt when it
// cannot be read.
std::optional<std::vector<FolderEntry>> ListFolder(const wchar_t* path);

// Creates the folder `path` and any missing folder above it; true when it is a folder
// afterwards.
bool MakeFolders(const std::wstring& path);

// What tells one existing file from another whatever names it goes by (links, "./a", "a").
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at `path` (through a link too); nullopt when nothing is there.
std::optional<FileIdentity> IdentityOf(const wchar_t* path);

// How the system spells paths, for working out which file a path names before it exists.
// Whether `c` separates the names of a path: the slash; on Windows the backslash too.
bool IsSeparator(wchar_t c);
// The length of the root a path starts from: the leading slash on POSIX; on Windows a drive
// with or without its separator, a lone separator, or a share's server and name; 0 for a path
// read from the current folder.
std::size_t RootLength(const std::wstring& path);
// A name as the file system tells names apart: itself where case matters, its upper case on
// Windows, where "A.png" and "a.png" are one file.
std::wstring ComparableName(const std::wstring& name);

// Whether a new file may be created in the existing folder `path`, as far as the system can
// tell without creating one: on Windows always, as its rights are found by trying.
bool FolderAllowsCreating(const wchar_t* path);

}  // namespace palvex::platform
