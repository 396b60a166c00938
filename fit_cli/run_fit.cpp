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
#include "cli_shared/same_place.h"
#include "cli_shared/staged_outputs.h"
#include "cli_shared/standard_stream_path.h"
#include "cli_shared/terminal_view.h"
#include "fit_cli/batch_inputs.h"
#include "fit_cli/batch_run.h"
#include "fit_cli/batch_shared_palette.h"
#include "fit_cli/batch_targets.h"
#include "fit_cli/fit_one_file.h"
#include "fit_request/fit_arguments.h"
#include "fit_cli/fit_json_report.h"
#include "platform/console.h"
#include "platform/directory.h"
#include "platform/wide_text.h"

namespace palvex {
namespace {

using platform::Print;
using platform::Stream;

constexpr std::string_view kCommand = "palvex fit";

// Writes the report for programs, whole or not at all; standard output when its path is "-".
bool WriteJsonReport(const FitRequest& request, const std::vector<FileOutcome>& files) {
  if (!request.json_path) return true;
  std::string json = FitJsonReport(request, files);
  return WriteWholeOrNotAtAll(
      {{*request.json_path, DisplayName(*request.json_path, L"standard output"),
        [json = std::move(json)](std::FILE* file) {
          return std::fwrite(json.data(), 1, json.size(), file) == json.size();
        }}});
}

// Two of the outputs that are one file under two spellings ("a.txt" and "./a.txt"), which
// the command line's own check, comparing the words, cannot see; "" when there are none.
std::string OneFileTwice(const FitRequest& request) {
  struct Named {
    const char* option;
    const std::optional<std::wstring>& path;
  };
  const std::optional<std::wstring> output = request.output_path;
  const Named outputs[] = {
      {"--output", output}, {"--preview", request.preview_path}, {"--json", request.json_path}};
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    for (std::size_t j = i + 1; j < std::size(outputs); ++j) {
      if (!outputs[i].path || !outputs[j].path) continue;
      if (!SamePlace(*outputs[i].path, *outputs[j].path)) continue;
      return std::string(outputs[i].option) + " " + platform::EncodeBytes(*outputs[i].path) +
             " and " + outputs[j].option + " " + platform::EncodeBytes(*outputs[j].path) +
             " are one file";
    }
  }
  return {};
}

// One input, a file or standard input: its output where -o says, and the report for people.
int RunOne(const FitRequest& request) {
  if (const std::string problem = OneFileTwice(request); !problem.empty()) {
    TellDecision(RefuseCommand<FitRequest>(kCommand, problem));
    return kFailure;
  }
  FileOutcome file = FitOneFile(request, request.show);
  // What the file's steps printed, in the place it always had: before the report.
  if (!file.errors.empty()) platform::WriteBytes(Stream::kErr, file.errors);
  if (file.written && !request.quiet) {
    platform::WriteBytes(Stream::kErr, platform::EncodeBytes(file.report));
  }
  if (file.written && request.show) {
    // Standard output may already carry the result or the preview; the picture then goes
    // with the report.
    const bool stdout_taken = IsStandardStream(request.output_path) ||
                              (request.preview_path && IsStandardStream(*request.preview_path));
    platform::WriteBytes(stdout_taken ? Stream::kErr : Stream::kOut, TerminalView(file.shown));
  }
  const bool json_written = WriteJsonReport(request, {file});
  return file.written && json_written ? kSuccess : kFailure;
}

// What a batch cannot do, refused as the command line's own problems are; "" when none.
std::string BatchRefusal(const FitRequest& request) {
  if (request.output_given && IsStandardStream(request.output_path)) {
    return "--output - cannot hold the results of many inputs: give a folder";
  }
  if (request.preview_path && IsStandardStream(*request.preview_path)) {
    return "--preview - cannot hold the previews of many inputs: give a folder";
  }
  if (request.show) return "--show draws one result: give one input";
  if (request.shared_palette) {
    for (const std::wstring& input : request.input_paths) {
      // The palette is chosen from every input before any is fitted: each is read twice.
      if (IsStandardStream(input)) {
        return "--shared-palette reads each input twice: standard input cannot be one of them";
      }
    }
  }
  return {};
}

int RunMany(const FitRequest& request) {
  if (const std::string problem = BatchRefusal(request); !problem.empty()) {
    TellDecision(RefuseCommand<FitRequest>(kCommand, problem));
    return kFailure;
  }
  std::vector<BatchFile> files;
  std::string error;
  if (!ListBatchFiles(request.input_paths, request.recursive, files, error)) {
    Print(Stream::kErr, L"Error... %ls\n", platform::DecodeBytes(error).c_str());
    return kFailure;
  }
  if (files.empty()) {
    Print(Stream::kErr, L"Error... No PNG file to fit in the folders given\n");
    return kFailure;
  }
  const std::vector<BatchTarget> targets = PlanTargets(request, files);
  if (const std::string problem = CheckTargets(targets, request.json_path); !problem.empty()) {
    Print(Stream::kErr, L"Error... %ls\n", platform::DecodeBytes(problem).c_str());
    return kFailure;
  }
  std::optional<FitRequest> shared;
  if (request.shared_palette && targets.size() > 1) {
    std::string palette_error;
    shared = WithBatchSharedPalette(request, targets, palette_error);
    if (!shared) {
      Print(Stream::kErr, L"Error... %ls\n", platform::DecodeBytes(palette_error).c_str());
      return kFailure;
    }
  }
  const FitRequest& fitting = shared ? *shared : request;
  for (const std::wstring& folder : TargetFolders(targets)) {
    if (!platform::MakeFolders(folder)) {
      Print(Stream::kErr, L"Error... Folder %ls cannot be created\n", folder.c_str());
      return kFailure;
    }
  }
  const int jobs = request.jobs > 0
                       ? request.jobs
                       : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const std::vector<FileOutcome> fitted = RunBatch(fitting, targets, jobs);
  bool all_written = true;
  for (const FileOutcome& file : fitted) all_written = all_written && file.written;
  const bool json_written = WriteJsonReport(fitting, fitted);
  return all_written && json_written ? kSuccess : kFailure;
}

}  // namespace

int RunFit(const std::vector<std::wstring>& arguments) {
  const FitArgumentDecision decision = ParseFitArguments(arguments);
  const FitRequest* const asked = TellDecision(decision);
  if (asked == nullptr) return decision.exit_status;
  const FitRequest& request = *asked;
  // One file keeps the one-file form: its output where -o says, its report in full.
  const bool one_file = request.input_paths.size() == 1 &&
                        (IsStandardStream(request.input_path) ||
                         !platform::IsFolder(request.input_path.c_str()));
  return one_file ? RunOne(request) : RunMany(request);
}

}  // namespace palvex
