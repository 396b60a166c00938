#include "cli_shared/same_place.h"

#include "cli_shared/standard_stream_path.h"
#include "platform/directory.h"
#include "platform/file_replacement.h"

namespace palvex {

bool SamePlace(const std::wstring& first, const std::wstring& second) {
  if (first == second) return true;
  if (IsStandardStream(first) || IsStandardStream(second)) return false;
  const auto first_file = platform::IdentityOf(first.c_str());
  const auto second_file = platform::IdentityOf(second.c_str());
  if (first_file || second_file) return first_file == second_file;
  // Neither exists: each would be created by its name in its folder.
  const std::wstring first_folder = platform::FolderOf(first);
  const std::wstring second_folder = platform::FolderOf(second);
  if (first.substr(first_folder.size()) != second.substr(second_folder.size())) return false;
  const auto folder_of = [](const std::wstring& folder) {
    return platform::IdentityOf(folder.empty() ? L"." : folder.c_str());
  };
  const auto first_in = folder_of(first_folder);
  return first_in && first_in == folder_of(second_folder);
}

}  // namespace palvex
