#include "fit_cli/run_fit.h"

#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli_shared/exit_status.h"
#include "cli_shared/command_decision.h"
#include "cli_shared/print_problem.h"
#include "cli_shared/same_place.h"
#include "cli_shared/staged_outputs.h"
#include "cli_shared/standard_stream_path.h"
#include "cli_shared/terminal_view.h"
#include "fit_cli/batch_inputs.h"
#include "fit_cli/batch_run.h"
#include "fit_cli/batch_shared_palette.h"
#include "fit_cli/batch_summary.h"
#include "fit_cli/batch_jobs.h"
#include "fit_cli/fit_one_file.h"
#include "fit_request/fit_arguments.h"
#include "fit_answer/fit_json_report.h"
#include "image/expected.h"
#include "platform/console.h"
#include "platform/directory.h"
#include "platform/wide_text.h"

namespace palvex {
namespace {

using platform::Stream;

constexpr std::string_view kCommand = "palvex fit";

// A refusal of what the command line asks, with the hint at --help, as the parser's own.
void PrintRefusal(const Problem& problem) {
  TellDecision(RefuseCommand<FitRequest>(kCommand, problem));
}

// Writes the report for programs, whole or not at all; standard output when its path is "-".
Expected<void> WriteJsonReport(const FitSettings& settings,
                               const std::vector<FileOutcome>& files) {
  if (!settings.json_path) return {};
  return WriteWholeOrNotAtAll({BytesOutput(*settings.json_path,
                                           DisplayName(*settings.json_path, L"standard output"),
                                           FitJsonReport(settings, files))});
}

// Refuses two of the outputs that are one file under two spellings ("a.txt" and "./a.txt"),
// which the command line's own check, comparing the words, cannot see, and an output that
// would replace the input; a PNG result may replace it, refitting a PNG in place.
Expected<void> NoFileTwice(const FitJob& job, const FitSettings& settings) {
  struct Named {
    const char* option;
    const std::optional<std::wstring>& path;
  };
  const std::optional<std::wstring> output = job.output_path;
  const Named outputs[] = {
      {"--output", output}, {"--preview", job.preview_path}, {"--json", settings.json_path}};
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    for (std::size_t j = i + 1; j < std::size(outputs); ++j) {
      if (!outputs[i].path || !outputs[j].path) continue;
      if (!SamePlace(*outputs[i].path, *outputs[j].path)) continue;
      return Problem(std::string(outputs[i].option) + " " +
                     platform::EncodeBytes(*outputs[i].path) + " and " + outputs[j].option +
                     " " + platform::EncodeBytes(*outputs[j].path) + " are one file");
    }
  }
  if (IsStandardStream(job.input_path)) return {};
  for (const Named& named : outputs) {
    if (!named.path || IsStandardStream(*named.path)) continue;
    if (&named == &outputs[0] && settings.format == FitFormat::kPng) continue;
    if (!SamePlace(*named.path, job.input_path)) continue;
    return Problem(std::string(named.option) + " " + platform::EncodeBytes(*named.path) +
                   " would replace the input " + platform::EncodeBytes(job.input_path));
  }
  return {};
}

// One input, a file or standard input: its output where -o says, and the report for people.
int RunOne(const FitRequest& request) {
  const FitSettings& settings = request.settings;
  const FitJob job = OneFileJob(request);
  if (const Expected<void> apart = NoFileTwice(job, settings); !apart) {
    PrintRefusal(apart.problem());
    return kFailure;
  }
  // The report comes last: a folder that is not there would fail the run after the output.
  if (const Expected<void> json_folder = CheckJsonFolder(settings.json_path, {}); !json_folder) {
    PrintProblem(json_folder.problem());
    return kFailure;
  }
  FileOutcome file = FitOneFile(settings, job, settings.show);
  // The file's problems (libpng's warnings too), in the place they always had: before the
  // report.
  if (!file.problems.empty()) platform::WriteBytes(Stream::kErr, PrintedProblems(file.problems));
  if (file.written && !settings.quiet) {
    platform::WriteBytes(Stream::kErr, platform::EncodeBytes(file.report));
  }
  if (file.written && settings.show) {
    // Standard output may already carry the result, the preview or the report for programs;
    // the picture then goes with the report.
    const bool stdout_taken = IsStandardStream(job.output_path) ||
                              (job.preview_path && IsStandardStream(*job.preview_path)) ||
                              (settings.json_path && IsStandardStream(*settings.json_path));
    platform::WriteBytes(stdout_taken ? Stream::kErr : Stream::kOut, TerminalView(file.shown));
  }
  const Expected<void> json_written = WriteJsonReport(settings, {file});
  if (!json_written) PrintProblem(json_written.problem());
  return file.written && json_written ? kSuccess : kFailure;
}

// What a set cannot do, refused as the command line's own problems are.
Expected<void> SetAllowed(const FitRequest& request) {
  if (request.output_given && IsStandardStream(request.output_path)) {
    return Problem("--output - cannot hold the results of many inputs: give a folder");
  }
  if (request.preview_path && IsStandardStream(*request.preview_path)) {
    return Problem("--preview - cannot hold the previews of many inputs: give a folder");
  }
  if (request.settings.show) return Problem("--show draws one result: give one input");
  if (request.settings.shared_palette) {
    for (const std::wstring& input : request.input_paths) {
      // The palette is chosen from every input before any is fitted: each is read twice.
      if (IsStandardStream(input)) {
        return Problem(
            "--shared-palette reads each input twice: standard input cannot be one of them");
      }
    }
  }
  return {};
}

// A set ready to fit: the settings every file is fitted with, a job per file. When no input
// could be read to choose a shared palette from, `unread` holds every file's outcome instead,
// and `no_palette` says so.
struct PreparedSet {
  FitSettings settings;
  std::vector<FitJob> jobs;
  std::vector<FileOutcome> unread;
  std::optional<Problem> no_palette;
};

// The jobs of a set, checked, and the settings they are all fitted with (a shared palette
// chosen); their folders made.
Expected<PreparedSet> PrepareSet(const FitRequest& request) {
  Expected<std::vector<BatchFile>> files =
      ListBatchFiles(request.input_paths, request.settings.recursive);
  if (!files) return std::move(files).problem();
  if (files->empty()) return Problem("No PNG file to fit in the folders given");
  std::vector<FitJob> jobs = PlanJobs(request, *files);
  const std::vector<std::wstring> folders = JobFolders(jobs);
  // Everything that would fail every file, or the run after them, before any is read.
  for (const Expected<void>& checked :
       {CheckJobs(jobs, request.settings.json_path), CheckOutputFolders(jobs),
        CheckJsonFolder(request.settings.json_path, folders)}) {
    if (!checked) return checked.problem();
  }
  FitSettings settings = request.settings;
  if (settings.shared_palette && jobs.size() > 1) {
    std::vector<FileOutcome> unread;
    Expected<FitSettings> shared = WithBatchSharedPalette(settings, jobs, unread);
    if (!shared && !unread.empty()) {
      return PreparedSet{std::move(settings), std::move(jobs), std::move(unread),
                         std::move(shared).problem()};
    }
    if (!shared) return std::move(shared).problem();
    settings = std::move(*shared);
  }
  for (const std::wstring& folder : folders) {
    if (!platform::MakeFolders(folder)) {
      return Problem("Folder " + platform::EncodeBytes(folder) + " cannot be created");
    }
  }
  return PreparedSet{std::move(settings), std::move(jobs), {}, std::nullopt};
}

int RunMany(const FitRequest& request) {
  if (const Expected<void> allowed = SetAllowed(request); !allowed) {
    PrintRefusal(allowed.problem());
    return kFailure;
  }
  const Expected<PreparedSet> prepared = PrepareSet(request);
  if (!prepared) {
    PrintProblem(prepared.problem());
    return kFailure;
  }
  const auto& [settings, jobs, unread, no_palette] = *prepared;
  if (no_palette) {
    // Named as the summary names a file that failed; the report tells each of them too.
    std::string lines;
    for (const FileOutcome& file : unread) lines += FailureLine(file);
    platform::WriteBytes(Stream::kErr, lines);
    PrintProblem(*no_palette);
    if (const Expected<void> json_written = WriteJsonReport(settings, unread); !json_written) {
      PrintProblem(json_written.problem());
    }
    return kFailure;
  }
  const int at_once = settings.jobs > 0
                          ? settings.jobs
                          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const std::vector<FileOutcome> fitted = RunBatch(settings, jobs, at_once);
  bool all_written = true;
  for (const FileOutcome& file : fitted) all_written = all_written && file.written;
  const Expected<void> json_written = WriteJsonReport(settings, fitted);
  if (!json_written) PrintProblem(json_written.problem());
  return all_written && json_written ? kSuccess : kFailure;
}

// The command, printing as it goes; RunFit holds its status to what was printed.
int FitAsAsked(const std::vector<std::wstring>& arguments) {
  const FitArgumentDecision decision = ParseFitArguments(arguments);
  const FitRequest* const asked = TellDecision(decision);
  if (asked == nullptr) return decision.exit_status;
  const FitRequest& request = *asked;
  // One file keeps the one-file form: its output where -o says, its report in full.
  const std::wstring& first = request.input_paths.front();
  const bool one_file = request.input_paths.size() == 1 &&
                        (IsStandardStream(first) || !platform::IsFolder(first.c_str()));
  return one_file ? RunOne(request) : RunMany(request);
}

}  // namespace

int RunFit(const std::vector<std::wstring>& arguments) {
  return StatusAfterPrinting(FitAsAsked(arguments));
}

}  // namespace palvex
