#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "platform/directory.h"

namespace palvex {

// Where a path puts a file, however it is spelt ("a.txt", "./a.txt", "sub/../a.txt",
// "out//a.txt", an absolute path, a link): the one rule by which outputs are kept apart and off
// the inputs. A file that exists is its identity. A file yet to be made is its name in its
// folder: the deepest folder on the way that exists, by identity (so a folder reached through
// a link or under another spelling is itself), and below it the names still to be created
// (a folder the run makes, such as a set's -o), with "." and ".." worked out by their letters.
struct FilePlace {
  platform::FileIdentity anchor;
  std::vector<std::wstring> below;  // empty when the file exists
  // == and < rather than a defaulted <=>: the web build's C++ library has no <=> for strings.
  friend bool operator==(const FilePlace&, const FilePlace&) = default;
  friend bool operator<(const FilePlace& a, const FilePlace& b) {
    return std::tie(a.anchor, a.below) < std::tie(b.anchor, b.below);
  }
};

// The place of `path`, which is neither standard stream; a symbolic link that leads to nothing
// yet stands for the file it would create. If not even the current folder can be looked at,
// the path's own letters are its place.
FilePlace PlaceOf(const std::wstring& path);

// Whether two paths name one file by PlaceOf. "-" is only ever itself.
bool SamePlace(const std::wstring& first, const std::wstring& second);

// Whether the folder `inner` is `outer` or lies below it, by PlaceOf: a folder inside one the
// run creates will be there too.
bool PlaceIsWithin(const FilePlace& inner, const FilePlace& outer);

}  // namespace palvex
