#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli_shared/option_scan.h"
#include "image/expected.h"
#include "platform/console.h"
#include "platform/wide_text.h"

namespace palvex {

// What the command line of `palvex fit` or `palvex view` asks for: a request to run, or text
// to print (help and version on standard output, an error and the hint on standard error) and
// a status to end with.
template <class Request>
struct CommandDecision {
  std::optional<Request> request;
  std::wstring out_text;
  std::wstring err_text;
  int exit_status = 0;
  std::optional<Problem> problem;  // what refused the line, for a front end that points at it
};

// Refuses the command line: the problem's lines and a hint at the command's help, status 1.
// `command` is as in messages: "palvex fit".
template <class Request>
CommandDecision<Request> RefuseCommand(std::string_view command, const Problem& problem) {
  CommandDecision<Request> decision;
  decision.err_text = platform::DecodeBytes(ErrorLines(problem)) + L"Use " +
                      platform::DecodeBytes(command) + L" --help for detailed information\n";
  decision.exit_status = 1;
  decision.problem = problem;
  return decision;
}

// Prints what the decision says (help or version on standard output, a refusal on standard
// error) and returns the request to run, or nullptr when the command ends here with
// decision.exit_status.
template <class Request>
const Request* TellDecision(const CommandDecision<Request>& decision) {
  if (!decision.out_text.empty()) {
    platform::WriteBytes(platform::Stream::kOut, platform::EncodeBytes(decision.out_text));
  }
  if (!decision.err_text.empty()) {
    platform::WriteBytes(platform::Stream::kErr, platform::EncodeBytes(decision.err_text));
  }
  return decision.request ? &*decision.request : nullptr;
}

// Answers with text on standard output (help, version), status 0.
template <class Request>
CommandDecision<Request> AnswerCommand(std::wstring text) {
  CommandDecision<Request> decision;
  decision.out_text = std::move(text);
  return decision;
}

// A command line decided: scanned against `options`, then help and version answered (the
// options at `help` and `version`) whatever else the values say, else the values turned into
// a request by `settle(given, request)`, which returns Expected<void>: its problem refuses.
// `many_inputs` lets the line name more than one input (see ScanOptions).
template <class Request, class Settle>
CommandDecision<Request> DecideCommand(const std::vector<std::wstring>& arguments,
                                       std::span<const OptionSpec> options,
                                       std::string_view command, std::size_t help,
                                       std::size_t version, std::wstring_view help_text,
                                       std::wstring (*version_text)(), Settle settle,
                                       bool many_inputs = false) {
  const Expected<ScannedOptions> scanned = ScanOptions(arguments, options, command, many_inputs);
  if (!scanned) return RefuseCommand<Request>(command, scanned.problem());
  const ScannedOptions& given = *scanned;
  if (given.values[help]) return AnswerCommand<Request>(std::wstring(help_text));
  if (given.values[version]) return AnswerCommand<Request>(version_text());
  Request request;
  if (const Expected<void> settled = settle(given, request); !settled) {
    return RefuseCommand<Request>(command, settled.problem());
  }
  return CommandDecision<Request>{std::move(request), {}, {}, 0, std::nullopt};
}

}  // namespace palvex
