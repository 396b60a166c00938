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
// any failure the temporaries are removed and every target stays as it was. What cannot be
// taken back is written last: targets that are not regular files (devices, pipes, links) are
// written into directly, never replaced, and standard output comes after those. Prints on
// standard error what failed; true when every output is in place.
bool WriteWholeOrNotAtAll(const std::vector<PendingOutput>& outputs);

}  // namespace palvex
