#pragma once

#include <cstdio>
#include <string>

namespace palvex::platform {

// What stands at a path, as far as replacing it by another file goes.
enum class PathKind {
  kMissing,      // nothing: a file may be put there
  kRegularFile,  // a file that another may replace
  kOther,        // a folder, a device, a pipe, or what cannot be looked at: written into at
                 // most, never replaced
};

// Where a file meant for a path ends up once it is complete.
struct Destination {
  PathKind kind = PathKind::kOther;
  // The name the complete file is renamed to: the path itself, or, for a symbolic link (or a
  // chain of them) that leads to a file or to nothing yet, the name the link leads to, so
  // that the link stays a link and what it points to is replaced.
  std::wstring final_path;
};

// Paths are the bytes they stand for (see DecodeBytes) on POSIX, the system's names on
// Windows.
Destination DestinationOf(const wchar_t* path);

// Whether the existing file at `path` may be written, as opening it for writing (without
// truncating it) says: what the converter's outputs find when they open their files.
bool MayWrite(const wchar_t* path);

enum class CreateFailure {
  kNone,
  kNameTaken,      // something stands there already: another name may do
  kFolderRefuses,  // the folder does not allow creating a file
  kOther,
};

// Creates `path` and opens it for writing in binary; null, with the reason, when anything
// stands there already (a dangling link included), so that nothing prepared under that name is
// written through. `replaced`, when given, is the existing file the new one is to replace: the
// new file gets its permissions, and its owner and group where the system allows (Windows
// carries them when the file is renamed over it). Nothing is left behind when it fails.
std::FILE* CreateNewFile(const wchar_t* path, const wchar_t* replaced, CreateFailure& failure);

// Puts the file `from` in the place of `to` in one step, replacing a file there.
bool RenameOver(const wchar_t* from, const wchar_t* to);

bool RemoveFile(const wchar_t* path);

// The folder part of `path` with its last separator, or "" for a name alone: where a file
// meant to replace `path` by a rename must be made.
std::wstring FolderOf(const std::wstring& path);

}  // namespace palvex::platform
