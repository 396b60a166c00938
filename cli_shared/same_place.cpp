#include "cli_shared/same_place.h"

#include <algorithm>
#include <optional>

#include "cli_shared/standard_stream_path.h"
#include "platform/directory.h"
#include "platform/file_replacement.h"

namespace palvex {
namespace {

// `name` under the folder `reached`, whose first `root` characters are the path's root.
std::wstring Below(const std::wstring& reached, std::size_t root, const std::wstring& name) {
  if (reached.size() <= root) return reached + name;
  return reached + L'/' + name;
}

std::optional<platform::FileIdentity> IdentityAt(const std::wstring& path) {
  return platform::IdentityOf(path.empty() ? L"." : path.c_str());
}

}  // namespace

FilePlace PlaceOf(const std::wstring& path) {
  // Writing through a link that leads nowhere yet creates the file it names.
  const std::wstring where = platform::DestinationOf(path.c_str()).final_path;
  if (const auto identity = platform::IdentityOf(where.c_str())) return FilePlace{*identity, {}};

  // The names are walked from the root. While each exists, the system says where it leads
  // (through links, and ".." as the system reads it); from the first that does not, the rest
  // is only letters.
  const std::size_t root = platform::RootLength(where);
  std::wstring reached = where.substr(0, root);
  std::vector<std::wstring> below;
  std::size_t start = root;
  while (start < where.size()) {
    std::size_t end = start;
    while (end < where.size() && !platform::IsSeparator(where[end])) ++end;
    const std::wstring name = where.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == L".") continue;
    if (name == L".." && !below.empty()) {
      below.pop_back();
      continue;
    }
    if (below.empty()) {
      const std::wstring next = Below(reached, root, name);
      if (IdentityAt(next)) {
        reached = next;
        continue;
      }
    }
    below.push_back(platform::ComparableName(name));
  }
  const auto anchor = IdentityAt(reached);
  if (!anchor) return FilePlace{{}, {L"", where}};
  return FilePlace{*anchor, std::move(below)};
}

bool SamePlace(const std::wstring& first, const std::wstring& second) {
  if (first == second) return true;
  if (IsStandardStream(first) || IsStandardStream(second)) return false;
  return PlaceOf(first) == PlaceOf(second);
}

bool PlaceIsWithin(const FilePlace& inner, const FilePlace& outer) {
  return inner.anchor == outer.anchor && inner.below.size() >= outer.below.size() &&
         std::equal(outer.below.begin(), outer.below.end(), inner.below.begin());
}

}  // namespace palvex
