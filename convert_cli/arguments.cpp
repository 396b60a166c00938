/*
 * Turns the argument vector into a decision without printing or exiting. One scan picks up the
 * verbose flag and the command word, and remembers where that word stood; the paths are then read
 * from fixed places after it. Help and version requests, as well as errors, return early with
 * messages and an exit status instead of an invocation.
 */
#include "convert_cli/arguments.h"

#include <array>
#include <string_view>
#include <utility>

#include "cli_shared/version_text.h"
#include "convert_cli/usage_text.h"

namespace palvex {
namespace {

using platform::Stream;

// The longest useful line is the name, -v, a command, -o, an output and an input.
constexpr std::size_t kMaxArguments = 6;  // the program's name and five words

struct CommandWord {
  std::wstring_view word;
  CommandCode command;
  bool ends_scan;  // conversions end the scan: what follows them are paths
};

constexpr std::array<CommandWord, 7> kCommandWords = {{
    {L"s", CommandCode::kShowSize, false},
    {L"i", CommandCode::kShowInfo, false},
    {L"d2p", CommandCode::kDecimalToPng, true},
    {L"h2p", CommandCode::kHexadecimalToPng, true},
    {L"p2d", CommandCode::kPngToDecimal, true},
    {L"p2h", CommandCode::kPngToHexadecimal, true},
    {L"p2c", CommandCode::kPngToCommandFile, true},
}};

// Matches the whole word, case included. The pointer leads into the constant table, so it stays
// valid; null means the entry is not a command.
const CommandWord* FindCommandWord(std::wstring_view entry) {
  for (const CommandWord& command_word : kCommandWords) {
    if (command_word.word == entry) return &command_word;
  }
  return nullptr;
}

ArgumentDecision Fail(std::vector<ConsoleMessage> messages) {
  return ArgumentDecision{std::move(messages), std::nullopt, 1};
}

ArgumentDecision Finish(Stream stream, std::wstring text) {
  return ArgumentDecision{{{stream, std::move(text)}}, std::nullopt, 0};
}

bool WantsPngOutput(CommandCode command) {
  return command == CommandCode::kDecimalToPng || command == CommandCode::kHexadecimalToPng;
}

}  // namespace

ArgumentDecision HandleArguments(const std::vector<std::wstring>& arguments) {
  const std::size_t count = arguments.size();
  if (count > kMaxArguments) return Fail({{Stream::kOut, L"Error... Too many arguments\n"}});

  Invocation invocation;
  std::size_t command_index = 0;
  bool scan_ended = false;
  // Help or version wins over whatever came before it, but after a conversion word the same text
  // is taken as a path.
  for (std::size_t i = 0; i < count && !scan_ended; ++i) {
    const std::wstring& entry = arguments[i];
    if (entry == L"--help") return Finish(Stream::kOut, std::wstring(kUsageText));
    if (entry == L"--version") return Finish(Stream::kOut, VersionText());
    if (entry == L"-verbose" || entry == L"-v") {
      invocation.verbose_mode = true;
    } else if (const CommandWord* command_word = FindCommandWord(entry)) {
      invocation.command = command_word->command;
      command_index = i;
      // After s or i the scan goes on, so a later command word replaces both command and index: "s
      // i a.png" shows the information of a.png.
      scan_ended = command_word->ends_scan;
    }
    // Anything else, "-o" included, is not an option here and is passed over.
  }
  if (count < 1 || invocation.command == CommandCode::kNone) {
    return Fail({{Stream::kErr, L"Error... Argument error\n"},
                 {Stream::kOut, L"Use --help option for detailed information\n"}});
  }

  const auto missing_input = [] {
    return Fail({{Stream::kErr, L"Error... Input file is not specified\n"}});
  };
  const std::size_t k = command_index;
  if (k + 1 >= count) return missing_input();
  if (arguments[k + 1] == L"-o") {
    // With -o, two more entries must follow: for name, p2d, -o, b.txt, a.png, k is 1 and k + 3 = 4
    // is below the count of 5.
    if (k + 3 >= count) return missing_input();
    invocation.output_path = arguments[k + 2];
    invocation.input_path = arguments[k + 3];
  } else {
    invocation.output_path = WantsPngOutput(invocation.command) ? L"a.png" : L"a.txt";
    invocation.input_path = arguments[k + 1];
  }
  return ArgumentDecision{{}, std::move(invocation), 0};
}

}  // namespace palvex
