#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace palvex {

// One output of a run: where it goes and what writes it.
struct PendingOutput {
  std::wstring path;  // "-" for standard output
  std::wstring name;  // how messages call it
  // Writes the whole output to an open binary stream; false on failure. It may print why,
  // but the "Failed to write" line is printed for it.
  std::function<bool(std::FILE*)> write;
};

// Writes the outputs of one run whole or not at all. Each file is written beside its target
// under a temporary name and renamed over the target only when every output is complete; on
// any failure, or an interrupt, the temporaries are removed and every target stays as it was.
// A file replaced keeps its permissions (and its owner and group where the system allows); a
// file that may not be written is refused, as the converter's outputs refuse it. A symbolic
// link stays a link: the file it leads to is replaced (or created) beside that file. What
// cannot be taken back is written last: targets that are not regular files (folders, devices,
// pipes) are written into directly, never replaced, and standard output comes after those.
// Prints on standard error what failed; true when every output is in place.
bool WriteWholeOrNotAtAll(const std::vector<PendingOutput>& outputs);

}  // namespace palvex
