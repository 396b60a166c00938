#include "fit_cli/batch_summary.h"

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <string_view>

#include "cli_shared/standard_stream_path.h"
#include "platform/wide_text.h"

namespace palvex {
namespace {

using platform::EncodeBytes;

// How one character is shown: a control character written out ("\n", "\t", "\r", else
// "\x1b", or "\u009b" for one of C1), so that a name can neither recolour the terminal nor
// break its line; any other character as it is, a byte that is not UTF-8 too.
std::wstring Shown(wchar_t character) {
  switch (character) {
    case L'\n': return L"\\n";
    case L'\t': return L"\\t";
    case L'\r': return L"\\r";
    default: break;
  }
  const auto code = static_cast<std::uint32_t>(character);
  if (code >= 0x20 && code != 0x7F && !(code >= 0x80 && code <= 0x9F)) {
    return std::wstring(1, character);
  }
  wchar_t written[8];
  std::swprintf(written, std::size(written), code < 0x80 ? L"\\x%02x" : L"\\u%04x", code);
  return written;
}

std::string ShownBytes(std::string_view bytes) {
  std::wstring shown;
  for (const wchar_t character : platform::DecodeBytes(bytes)) shown += Shown(character);
  return EncodeBytes(shown);
}

std::string InputName(const FileOutcome& file) {
  return ShownBytes(EncodeBytes(DisplayName(file.input_path, L"standard input")));
}

// The file's problems joined by "; ", on one line: each is one line already, unless a name in
// it holds a line end, which is written out as any control character.
std::string JoinedProblems(const std::vector<FileProblem>& problems) {
  std::string joined;
  for (const FileProblem& problem : problems) {
    if (problem.text.empty()) continue;
    joined += (joined.empty() ? "" : "; ") + ShownBytes(problem.text);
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
  return InputName(file) + " -> " + ShownBytes(EncodeBytes(file.output_path)) + ": " + figures +
         '\n';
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
  std::wstring line = platform::DecodeBytes(head);
  if (line.size() > width) line.resize(width);
  // Characters, not bytes: a line longer than the terminal would wrap and could not be
  // rewritten in place. A control character written out is kept whole or left out.
  for (const wchar_t character : current) {
    const std::wstring shown = Shown(character);
    if (line.size() + shown.size() > width) break;
    line += shown;
  }
  return EncodeBytes(line);
}

}  // namespace palvex
