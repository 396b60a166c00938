// The command line: the input split at NUL bytes into up to eight argument entries (entry 0
// is the program's name), decoded as main() decodes argv, and handed to the argument
// handling, which returns its decision instead of ending the process.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert_cli/arguments.h"
#include "fuzz_support.h"
#include "platform/console.h"
#include "platform/wide_text.h"

namespace {

using palvex::fuzz::Check;

constexpr std::size_t kMaxEntries = 8;  // two beyond what the command line accepts

std::vector<std::string> SplitEntries(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> entries;
  if (size == 0) return entries;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (entries.size() < kMaxEntries && start <= bytes.size()) {
    const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
    entries.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

bool IsEntry(const std::vector<std::wstring>& arguments, const std::wstring& text) {
  return std::find(arguments.begin(), arguments.end(), text) != arguments.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  palvex::fuzz::Scratch::Get();  // console to /dev/null

  std::vector<std::wstring> arguments;
  for (const std::string& entry : SplitEntries(data, size)) {
    arguments.push_back(palvex::platform::DecodeBytes(entry));
    // Paths are opened and printed by their exact bytes.
    Check(palvex::platform::EncodeBytes(arguments.back()) == entry, "argument bytes not kept");
  }

  const palvex::ArgumentDecision decision = palvex::HandleArguments(arguments);
  for (const palvex::ConsoleMessage& message : decision.messages) {
    palvex::platform::WriteBytes(message.stream, palvex::platform::EncodeBytes(message.text));
  }

  Check(decision.exit_status == 0 || decision.exit_status == 1, "exit status is 0 or 1");
  if (arguments.size() > 6) {
    Check(!decision.invocation && decision.exit_status == 1 && decision.messages.size() == 1 &&
              decision.messages[0].stream == palvex::platform::Stream::kOut &&
              decision.messages[0].text == L"Error... Too many arguments\n",
          "too many arguments");
  }
  if (decision.invocation) {
    const palvex::Invocation& invocation = *decision.invocation;
    Check(decision.exit_status == 0 && decision.messages.empty(), "a command runs silently");
    Check(invocation.command != palvex::CommandCode::kNone, "a command was chosen");
    Check(IsEntry(arguments, invocation.input_path), "the input path is an entry");
    Check(IsEntry(arguments, invocation.output_path) || invocation.output_path == L"a.png" ||
              invocation.output_path == L"a.txt",
          "the output path is an entry or a default name");
    Check(!invocation.verbose_mode || IsEntry(arguments, L"-v") ||
              IsEntry(arguments, L"-verbose"),
          "verbose mode comes from an entry");
  } else {
    Check(!decision.messages.empty(), "a run that ends says why");
  }
  return 0;
}
