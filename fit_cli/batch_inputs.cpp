#include "fit_cli/batch_inputs.h"

#include <algorithm>
#include <optional>

#include "cli_shared/standard_stream_path.h"
#include "platform/directory.h"
#include "platform/file_replacement.h"
#include "platform/wide_text.h"

namespace palvex {
namespace {

using platform::EncodeBytes;

bool IsPngName(const std::wstring& name) {
  if (name.size() <= 4) return false;
  std::wstring suffix = name.substr(name.size() - 4);
  for (wchar_t& c : suffix) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return suffix == L".png";
}

// Adds the PNG files of `folder` (whose path below the input folder is `below`) in name order.
Expected<void> AddFolder(const std::wstring& folder, const std::wstring& below, bool recursive,
                         std::vector<BatchFile>& files) {
  std::optional<std::vector<platform::FolderEntry>> entries = platform::ListFolder(folder.c_str());
  if (!entries) return Problem("Folder " + EncodeBytes(folder) + " cannot be read");
  // Byte order of the names, as they are on disk, whatever the locale.
  std::vector<std::pair<std::string, const platform::FolderEntry*>> sorted;
  for (const platform::FolderEntry& entry : *entries) {
    sorted.emplace_back(EncodeBytes(entry.name), &entry);
  }
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [bytes, entry] : sorted) {
    const std::wstring path = JoinPath(folder, entry->name);
    const std::wstring name_below = JoinPath(below, entry->name);
    if (entry->kind == platform::EntryKind::kFile && IsPngName(entry->name)) {
      files.push_back({path, WithoutExtension(name_below)});
    } else if (entry->kind == platform::EntryKind::kFolder && recursive) {
      if (Expected<void> added = AddFolder(path, name_below, recursive, files); !added) {
        return added;
      }
    }
  }
  return {};
}

}  // namespace

std::wstring WithoutExtension(const std::wstring& name) {
  const std::size_t start = platform::FolderOf(name).size();
  const std::size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos || dot <= start) return name;
  return name.substr(0, dot);
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  // A folder given as "icons/" (or "C:") already ends where a name may follow.
  if (platform::FolderOf(folder).size() == folder.size()) return folder + name;
  return folder + L'/' + name;
}

Expected<std::vector<BatchFile>> ListBatchFiles(const std::vector<std::wstring>& inputs,
                                                bool recursive) {
  std::vector<BatchFile> files;
  for (const std::wstring& input : inputs) {
    if (IsStandardStream(input)) {
      files.push_back({input, L"stdin"});
    } else if (platform::IsFolder(input.c_str())) {
      if (Expected<void> added = AddFolder(input, L"", recursive, files); !added) {
        return std::move(added).problem();
      }
    } else {
      // Read as a PNG whatever its name; one that is missing fails in its turn.
      const std::wstring name = input.substr(platform::FolderOf(input).size());
      files.push_back({input, WithoutExtension(name)});
    }
  }
  return files;
}

}  // namespace palvex
