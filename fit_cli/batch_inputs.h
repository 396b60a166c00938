#pragma once

#include <string>
#include <vector>

#include "image/expected.h"

namespace palvex {

// One file of a batch: where it is read, and the name its outputs take in the output folder.
struct BatchFile {
  std::wstring input_path;  // "-" for standard input
  // The output's name without its extension: the file's name for a file given by name
  // ("icons/a.png": "a"), its path below the folder for one found in a folder ("sub/b" for
  // icons/sub/b.png with -r), "stdin" for standard input.
  std::wstring stem;
};

// The files that the inputs of a batch name, in order: a file or "-" as itself, a folder as its
// PNG files (names ending in .png, in any case) sorted by the bytes of their names, and with
// `recursive` its subfolders' too, each where its name sorts. Links to files count as files;
// links to folders are not followed, so that no tree loops. Fails when a folder cannot be
// read.
Expected<std::vector<BatchFile>> ListBatchFiles(const std::vector<std::wstring>& inputs,
                                                bool recursive);

// A name without its last extension: "a.png" gives "a", ".png" and "a" stay as they are.
std::wstring WithoutExtension(const std::wstring& name);

// `name` in `folder`; `name` alone for an empty folder.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

}  // namespace palvex
