#include "view_cli/view_arguments.h"

#include <array>
#include <charconv>
#include <string_view>
#include <utility>

#include "cli/usage_text.h"
#include "platform/wide_text.h"
#include "view_cli/view_help_text.h"

namespace palvex {
namespace {

using platform::DecodeBytes;
using platform::EncodeBytes;

constexpr std::wstring_view kHint = L"Use palvex view --help for detailed information\n";

// The largest enlargement: beyond it a picture of a few pixels is no clearer, only larger.
constexpr int kLargestScale = 64;

enum Option { kOutput, kScale, kHelp, kVersion, kOptionCount };  // the first two take a value

struct OptionName {
  std::string_view long_name;
  char short_name;  // 0: none
};

constexpr std::array<OptionName, kOptionCount> kOptionNames = {{
    {"--output", 'o'}, {"--scale", 0}, {"--help", 'h'}, {"--version", 0},
}};

bool TakesValue(int option) { return option < kHelp; }

int FindLong(std::string_view name) {
  for (int option = 0; option < kOptionCount; ++option) {
    if (kOptionNames[option].long_name == name) return option;
  }
  return kOptionCount;
}

int FindShort(char name) {
  for (int option = 0; option < kOptionCount; ++option) {
    if (kOptionNames[option].short_name == name) return option;
  }
  return kOptionCount;
}

// What the command line gave, as bytes; a flag that was given holds an empty value.
struct GivenArguments {
  std::array<std::optional<std::string>, kOptionCount> options;
  std::optional<std::string> input;
};

// Records one option; an empty message means success. A value option given twice is refused,
// since only one of its values could count; a flag may repeat.
std::string Record(GivenArguments& given, int option, std::string value) {
  const std::string name(kOptionNames[option].long_name);
  if (!TakesValue(option)) {
    given.options[option].emplace();
    return {};
  }
  if (given.options[option]) return name + " is given more than once";
  if (value.empty()) return name + " is empty";
  given.options[option] = std::move(value);
  return {};
}

// Reads the entries as fit does, GNU style: "--name value", "--name=value", "-o value",
// "-ovalue", short flags bundled ("-ho x"), "--" ending the options, "-" alone an operand.
// A value in a separate entry must not look like an option. An empty message means success.
std::string Scan(const std::vector<std::string>& entries, GivenArguments& given) {
  bool options_ended = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& entry = entries[i];
    const auto next_value = [&](int option, std::string& value) -> std::string {
      const std::string name(kOptionNames[option].long_name);
      if (i + 1 >= entries.size()) return name + " needs a value";
      const std::string& next = entries[i + 1];
      if (next.starts_with('-') && next != "-") {
        return name + " is followed by " + next + ", which is not taken as its value (write " +
               name + "=" + next + " if it is)";
      }
      value = next;
      ++i;
      return {};
    };

    if (options_ended || entry == "-" || !entry.starts_with('-')) {
      if (given.input) return "palvex view takes one input file: " + entry + " is one too many";
      given.input = entry;
    } else if (entry == "--") {
      options_ended = true;
    } else if (entry.starts_with("--")) {
      const std::size_t equals = entry.find('=');
      const std::string_view name = std::string_view(entry).substr(0, equals);
      const int option = FindLong(name);
      if (option == kOptionCount) return entry + " is not an option of palvex view";
      std::string value;
      if (equals != std::string::npos) {
        if (!TakesValue(option)) return std::string(name) + " takes no value: " + entry;
        value = entry.substr(equals + 1);
      } else if (TakesValue(option)) {
        if (std::string problem = next_value(option, value); !problem.empty()) return problem;
      }
      if (std::string problem = Record(given, option, std::move(value)); !problem.empty()) {
        return problem;
      }
    } else {
      for (std::size_t at = 1; at < entry.size(); ++at) {
        const int option = FindShort(entry[at]);
        if (option == kOptionCount) return entry + " is not an option of palvex view";
        std::string value;
        const bool takes_value = TakesValue(option);
        if (takes_value && at + 1 < entry.size()) {
          value = entry.substr(at + 1);
        } else if (takes_value) {
          if (std::string problem = next_value(option, value); !problem.empty()) return problem;
        }
        if (std::string problem = Record(given, option, std::move(value)); !problem.empty()) {
          return problem;
        }
        if (takes_value) break;
      }
    }
  }
  return {};
}

ViewArgumentDecision Fail(const std::string& message) {
  ViewArgumentDecision decision;
  decision.err_text = L"Error... " + DecodeBytes(message) + L"\n" + std::wstring(kHint);
  decision.exit_status = 1;
  return decision;
}

ViewArgumentDecision Finish(std::wstring text) {
  ViewArgumentDecision decision;
  decision.out_text = std::move(text);
  return decision;
}

// Turns the option values into a request; an empty message means success.
std::string Settle(const GivenArguments& given, ViewRequest& request) {
  const auto& options = given.options;
  if (options[kScale]) {
    const std::string& scale = *options[kScale];
    if (!options[kOutput]) return "--scale sets the size of the PNG that -o writes: give -o too";
    int value = 0;
    const auto [end, error] = std::from_chars(scale.data(), scale.data() + scale.size(), value);
    if (error != std::errc() || end != scale.data() + scale.size()) {
      return "--scale " + scale + " is not a whole number";
    }
    if (value < 1 || value > kLargestScale) {
      return "--scale " + scale + " is not between 1 and " + std::to_string(kLargestScale);
    }
    request.scale = value;
  }
  if (!given.input || given.input->empty()) return "Input file is not specified";
  request.input_path = DecodeBytes(*given.input);
  if (options[kOutput]) request.output_path = DecodeBytes(*options[kOutput]);
  return {};
}

}  // namespace

ViewArgumentDecision ParseViewArguments(const std::vector<std::wstring>& arguments) {
  // The scan works on the bytes each entry came from, so that paths come back losslessly.
  std::vector<std::string> entries;
  for (std::size_t i = 2; i < arguments.size(); ++i) entries.push_back(EncodeBytes(arguments[i]));

  GivenArguments given;
  if (const std::string problem = Scan(entries, given); !problem.empty()) return Fail(problem);
  // Help and version answer whatever else the values say.
  if (given.options[kHelp]) return Finish(std::wstring(kViewHelpText));
  if (given.options[kVersion]) return Finish(VersionText());

  ViewRequest request;
  if (const std::string problem = Settle(given, request); !problem.empty()) return Fail(problem);
  return ViewArgumentDecision{std::move(request), {}, {}, 0};
}

}  // namespace palvex
