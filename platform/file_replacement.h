#pragma once

#include <cstdio>
#include <string>

namespace palvex::platform {

// What stands at a path, as far as replacing it by another file goes.
enum class PathKind {
  kMissing,      // nothing: a file may be put there
  kRegularFile,  // a file that another may replace
  kOther,        // a folder, a device, a pipe, a link, or what cannot be looked at: written
                 // into at most, never replaced
};

// Paths are the bytes they stand for (see DecodeBytes) on POSIX, the system's names on
// Windows. A symbolic link counts as itself, not as what it points to: replacing it would
// cut the link.
PathKind KindOfPath(const wchar_t* path);

// Creates `path` and opens it for writing in binary; null when anything stands there already
// (a dangling link included), so that nothing prepared under that name is written through.
// Nothing is left behind when it fails.
std::FILE* CreateNewFile(const wchar_t* path);

// Puts the file `from` in the place of `to` in one step, replacing a file there.
bool RenameOver(const wchar_t* from, const wchar_t* to);

bool RemoveFile(const wchar_t* path);

// The folder part of `path` with its last separator, or "" for a name alone: where a file
// meant to replace `path` by a rename must be made.
std::wstring FolderOf(const std::wstring& path);

}  // namespace palvex::platform
