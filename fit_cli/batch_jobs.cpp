#include "fit_cli/batch_jobs.h"

#include <map>
#include <set>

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

}  // namespace

std::vector<FitJob> PlanJobs(const FitRequest& request, const std::vector<BatchFile>& files) {
  const std::wstring folder = request.output_given ? request.output_path : std::wstring();
  std::vector<FitJob> jobs;
  jobs.reserve(files.size());
  for (const BatchFile& file : files) {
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
  // Every path written, and the input it comes from.
  std::map<std::wstring, const std::wstring*> written;
  for (const FitJob& job : jobs) {
    for (const std::optional<std::wstring>& path :
         {std::optional<std::wstring>(job.output_path), job.preview_path}) {
      if (!path) continue;
      const auto [at, added] = written.emplace(*path, &job.input_path);
      if (!added) {
        return Problem(Shown(*at->second) + " and " + Shown(job.input_path) +
                       " would both be written to " + EncodeBytes(*path));
      }
    }
  }
  if (json_path && !IsStandardStream(*json_path)) {
    for (const auto& [path, input] : written) {
      // By what the file is, since "./out/a.cmd" is out/a.cmd too.
      if (SamePlace(*json_path, path)) {
        return Problem("--json " + EncodeBytes(*json_path) + " is also where " + Shown(*input) +
                       " is written");
      }
    }
  }

  // The same file may go by other names ("./a.png", a link): compared by what it is.
  std::map<platform::FileIdentity, const std::wstring*> inputs;
  for (const FitJob& job : jobs) {
    if (IsStandardStream(job.input_path)) continue;
    if (const auto identity = platform::IdentityOf(job.input_path.c_str())) {
      inputs.emplace(*identity, &job.input_path);
    }
  }
  const auto keeps_inputs = [&inputs](const std::wstring& path) -> Expected<void> {
    const auto identity = platform::IdentityOf(path.c_str());
    if (!identity) return {};
    const auto found = inputs.find(*identity);
    if (found == inputs.end()) return {};
    return Problem(EncodeBytes(path) + " would replace the input " + Shown(*found->second));
  };
  for (const auto& [path, input] : written) {
    if (Expected<void> kept = keeps_inputs(path); !kept) return kept;
  }
  if (json_path && !IsStandardStream(*json_path)) return keeps_inputs(*json_path);
  return {};
}

std::vector<std::wstring> JobFolders(const std::vector<FitJob>& jobs) {
  std::vector<std::wstring> folders;
  std::set<std::wstring> seen;
  for (const FitJob& job : jobs) {
    for (const std::optional<std::wstring>& path :
         {std::optional<std::wstring>(job.output_path), job.preview_path}) {
      if (!path) continue;
      const std::wstring folder = platform::FolderOf(*path);
      if (!folder.empty() && seen.insert(folder).second) folders.push_back(folder);
    }
  }
  return folders;
}

}  // namespace palvex
