/*
 * Turns a set's files into jobs and vets that plan before anything is written. PlanJobs derives
 * each job's output and preview paths, and the other functions read the finished list without
 * changing it. The three checks ask the file system about paths and stop at the first problem,
 * which they return as the message to show. JobFolders lists the folders to create, in the form
 * CheckJsonFolder takes as the folders the run will make.
 */
#include "fit_cli/batch_jobs.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "cli_shared/same_place.h"
#include "cli_shared/standard_stream_path.h"
#include "platform/directory.h"
#include "platform/file_replacement.h"
#include "platform/wide_text.h"

namespace palvex {
namespace {

using platform::EncodeBytes;

const wchar_t* Extension(FitFormat format) {
  switch (format) {
    case FitFormat::kHexadecimal: return L".hex";
    case FitFormat::kDecimal: return L".dec";
    case FitFormat::kPng: return L".png";
    case FitFormat::kCSource: return L".c";
    default: return L".cmd";
  }
}

std::string Shown(const std::wstring& input) {
  return EncodeBytes(DisplayName(input, L"standard input"));
}

// A folder as messages name it: without the separator FolderOf leaves at its end, "." for
// the current one.
std::wstring FolderShown(std::wstring folder) {
  if (folder.empty()) return L".";
  // At least one character always stays, so "/" is not stripped to nothing, while "out//" becomes
  // "out".
  const std::size_t root = std::max<std::size_t>(platform::RootLength(folder), 1);
  while (folder.size() > root && platform::IsSeparator(folder.back())) folder.pop_back();
  return folder;
}

}  // namespace

std::vector<FitJob> PlanJobs(const FitRequest& request, const std::vector<BatchFile>& files) {
  const std::wstring folder = request.output_given ? request.output_path : std::wstring();
  std::vector<FitJob> jobs;
  jobs.reserve(files.size());
  for (const BatchFile& file : files) {
    // A stem may hold a subfolder, so "sub/b" with folder "out" and the hexadecimal format gives
    // out/sub/b.hex and the input tree is kept. Stems are not unique: icons/a.png and more/a.png,
    // both given by name, each have the stem "a", which CheckJobs refuses.
    FitJob job{file.input_path, JoinPath(folder, file.stem + Extension(request.settings.format)),
               std::nullopt};
    if (request.preview_path) {
      job.preview_path = JoinPath(*request.preview_path, file.stem + L".preview.png");
    }
    jobs.push_back(std::move(job));
  }
  return jobs;
}

Expected<void> CheckJobs(const std::vector<FitJob>& jobs,
                         const std::optional<std::wstring>& json_path) {
  // Every file written, by where it lands, with the path that names it and its input.
  struct Written {
    std::wstring path;
    // Points into the caller's jobs, which outlive both containers below.
    const std::wstring* input;
  };
  std::map<FilePlace, Written> written;
  // The map finds clashes; this list keeps the order of the jobs, so that the problem reported
  // later is the first in that order, not in the map's.
  std::vector<std::pair<FilePlace, Written>> in_order;
  for (const FitJob& job : jobs) {
    for (const std::optional<std::wstring>& path : {std::optional<std::wstring>(job.output_path),
                                                    std::optional<std::wstring>(job.preview_path)}) {
      if (!path) continue;
      FilePlace place = PlaceOf(*path);
      // When the place is taken, emplace leaves the earlier entry, so `at` names the file that
      // claimed it first. Outputs and previews share the map: with PNG output and one folder for
      // both, the output of stem "a.preview" and the preview of stem "a" are both a.preview.png.
      const auto [at, added] = written.emplace(place, Written{*path, &job.input_path});
      if (!added) {
        return Problem(Shown(*at->second.input) + " and " + Shown(job.input_path) +
                       " would both be written to " + EncodeBytes(*path));
      }
      in_order.emplace_back(std::move(place), at->second);
    }
  }
  const bool json_file = json_path && !IsStandardStream(*json_path);
  const std::optional<FilePlace> json_place =
      json_file ? std::optional<FilePlace>(PlaceOf(*json_path)) : std::nullopt;
  if (json_place) {
    // Looked up rather than added to the map, so that the message can name --json.
    if (const auto found = written.find(*json_place); found != written.end()) {
      return Problem("--json " + EncodeBytes(*json_path) + " is also where " +
                     Shown(*found->second.input) + " is written");
    }
  }

  // Each input that exists, by what it is, so that no output lands on one.
  std::map<FilePlace, const std::wstring*> inputs;
  for (const FitJob& job : jobs) {
    if (IsStandardStream(job.input_path)) continue;
    FilePlace place = PlaceOf(job.input_path);
    if (place.below.empty()) inputs.emplace(std::move(place), &job.input_path);
  }
  const auto keeps_inputs = [&inputs](const FilePlace& place,
                                      const std::wstring& path) -> Expected<void> {
    const auto found = inputs.find(place);
    if (found == inputs.end()) return {};
    return Problem(EncodeBytes(path) + " would replace the input " + Shown(*found->second));
  };
  // Runs only once every input is known, since an early job's output may land on a later job's
  // input. For example, a.png in the current folder, fitted to PNG without -o, has itself as its
  // output and is refused here.
  for (const auto& [place, file] : in_order) {
    if (Expected<void> kept = keeps_inputs(place, file.path); !kept) return kept;
  }
  if (json_place) return keeps_inputs(*json_place, *json_path);
  return {};
}

Expected<void> CheckOutputFolders(const std::vector<FitJob>& jobs) {
  std::set<std::wstring> checked;
  for (const FitJob& job : jobs) {
    for (const std::optional<std::wstring>& path : {std::optional<std::wstring>(job.output_path),
                                                    std::optional<std::wstring>(job.preview_path)}) {
      if (!path) continue;
      // Each output is made beside the file it replaces (through a link, beside the file the
      // link leads to), then renamed; a folder yet to be made is MakeFolders' to refuse.
      const platform::Destination destination = platform::DestinationOf(path->c_str());
      if (destination.kind == platform::PathKind::kOther) continue;
      // The shown form is also the one probed: an empty folder becomes ".", which can be tested,
      // and spellings that differ only in trailing separators count once in `checked`.
      const std::wstring folder = FolderShown(platform::FolderOf(destination.final_path));
      // The folder is recorded before it is tested, so a missing one is looked up once too,
      // however many jobs name it.
      if (!checked.insert(folder).second || !platform::IsFolder(folder.c_str())) continue;
      if (!platform::FolderAllowsCreating(folder.c_str())) {
        return Problem("Folder " + EncodeBytes(folder) + " does not allow creating a file, so " +
                       EncodeBytes(*path) + " cannot be written");
      }
    }
  }
  return {};
}

Expected<void> CheckJsonFolder(const std::optional<std::wstring>& json_path,
                               const std::vector<std::wstring>& folders_made) {
  if (!json_path || IsStandardStream(*json_path)) return {};
  const platform::Destination destination = platform::DestinationOf(json_path->c_str());
  // A device or a pipe is written into, needing no new file.
  if (destination.kind == platform::PathKind::kOther) return {};
  // Kept apart from `shown` because an empty folder means the current one, which needs no
  // existence test; the probe then uses its shown form, ".".
  const std::wstring folder = platform::FolderOf(destination.final_path);
  const std::wstring shown = FolderShown(folder);
  if (folder.empty() || platform::IsFolder(folder.c_str())) {
    if (platform::FolderAllowsCreating(shown.c_str())) return {};
    return Problem("Folder " + EncodeBytes(shown) + " does not allow creating a file, so --json " +
                   EncodeBytes(*json_path) + " cannot be written");
  }
  // The folder does not exist yet, so it is accepted only if the run will make it. With jobs
  // writing into out/sub, a report at out/report.json passes, because out/sub lies within out.
  const FilePlace place = PlaceOf(folder);
  for (const std::wstring& made : folders_made) {
    // Making a folder makes the folders above it too.
    if (PlaceIsWithin(PlaceOf(made), place)) return {};
  }
  return Problem("Folder " + EncodeBytes(shown) + " of --json " + EncodeBytes(*json_path) +
                 " does not exist");
}

std::vector<std::wstring> JobFolders(const std::vector<FitJob>& jobs) {
  std::vector<std::wstring> folders;
  std::set<std::wstring> seen;
  for (const FitJob& job : jobs) {
    for (const std::optional<std::wstring>& path :
         {std::optional<std::wstring>(job.output_path), job.preview_path}) {
      if (!path) continue;
      const std::wstring folder = platform::FolderOf(*path);
      // The current folder, given as an empty name, needs no making and is left out. Folders are
      // told apart by spelling here, not by PlaceOf.
      if (!folder.empty() && seen.insert(folder).second) folders.push_back(folder);
    }
  }
  return folders;
}

}  // namespace palvex
