#include "fit_cli/batch_summary.h"

#include <cstdio>

#include "cli_shared/standard_stream_path.h"
#include "platform/wide_text.h"

namespace palvex {
namespace {

using platform::EncodeBytes;

std::string InputName(const FileOutcome& file) {
  return EncodeBytes(DisplayName(file.input_path, L"standard input"));
}

// The file's problems joined by "; ", on one line: a line end inside one (a file's name may
// hold one) is a "; " too, and empty pieces are left out.
std::string JoinedProblems(const std::vector<FileProblem>& problems) {
  std::string joined;
  for (const FileProblem& problem : problems) {
    std::size_t start = 0;
    while (start <= problem.text.size()) {
      std::size_t end = problem.text.find('\n', start);
      if (end == std::string::npos) end = problem.text.size();
      if (end > start) {
        joined += (joined.empty() ? "" : "; ") + problem.text.substr(start, end - start);
      }
      start = end + 1;
    }
  }
  return joined.empty() ? "failed" : joined;
}

}  // namespace

std::string FailureLine(const FileOutcome& file) {
  return "Error... " + InputName(file) + ": " + JoinedProblems(file.problems) + '\n';
}

std::string SummaryLine(const FileOutcome& file) {
  if (!file.written) return FailureLine(file);
  char figures[160];
  std::snprintf(figures, sizeof figures, "%dx%d, %d %s, %lld of %lld bytes, dE_OK %.2f, SSIM %.3f",
                file.result_width, file.result_height, file.colors,
                file.colors == 1 ? "color" : "colors", static_cast<long long>(file.bytes),
                static_cast<long long>(file.budget), file.oklab_error, file.luma_ssim);
  return InputName(file) + " -> " + EncodeBytes(file.output_path) + ": " + figures + '\n';
}

std::string TotalLine(std::size_t written, std::size_t total, double seconds) {
  char line[128];
  std::snprintf(line, sizeof line, "Fitted %zu of %zu %s in %.1f s", written, total,
                total == 1 ? "file" : "files", seconds);
  std::string text = line;
  if (written < total) text += ", " + std::to_string(total - written) + " failed";
  return text + '\n';
}

std::string ProgressLine(std::size_t done, std::size_t total, double seconds,
                         const std::wstring& current, std::size_t width) {
  char head[96];
  std::snprintf(head, sizeof head, "[%zu/%zu] %.1f s ", done, total, seconds);
  std::wstring line = platform::DecodeBytes(head) + current;
  // Characters, not bytes: a line longer than the terminal would wrap and could not be
  // rewritten in place.
  if (line.size() > width) line.resize(width);
  return EncodeBytes(line);
}

}  // namespace palvex
