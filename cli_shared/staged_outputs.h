#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "image/expected.h"

namespace palvex {

// One output of a run: where it goes and what writes it.
struct PendingOutput {
  std::wstring path;  // "-" for standard output
  std::wstring name;  // how problems call it
  // Writes the whole output to an open binary stream. Its problem says why it failed, if
  // there is more to say than the "Failed to write" line that follows it.
  std::function<Expected<void>(std::FILE*)> write;
};

// An output whose bytes are all made already.
PendingOutput BytesOutput(std::wstring path, std::wstring name, std::string bytes);

// Writes the outputs of one run whole or not at all. Each file is written beside its target
// under a temporary name and renamed over the target only when every output is complete; on
// any failure, or an interrupt, the temporaries are removed and every target stays as it was.
// A file replaced keeps its permissions (and its owner and group where the system allows); a
// file that may not be written is refused, as the converter's outputs refuse it. A symbolic
// link stays a link: the file it leads to is replaced (or created) beside that file. What
// cannot be taken back is written last: targets that are not regular files (folders, devices,
// pipes) are written into directly, never replaced, and standard output comes after those.
// Done when every output is in place; the problem ends in "Failed to write NAME" for the
// output that failed, after what its writer or the file system said ("File NAME cannot be
// opened", "Folder F does not allow creating a file, so NAME cannot be replaced").
Expected<void> WriteWholeOrNotAtAll(const std::vector<PendingOutput>& outputs);

}  // namespace palvex
