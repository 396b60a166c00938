#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/expected.h"

namespace palvex {

// One option of a command: how it is written and whether it takes a value.
struct OptionSpec {
  std::string_view long_name;  // with its dashes: "--output"
  char short_name;             // 0: none
  bool takes_value;
};

// What a command line gave, as the bytes each entry came from, so that values come back
// losslessly whatever they hold.
struct ScannedOptions {
  std::vector<std::optional<std::string>> values;  // by the table's order; a given flag holds ""
  std::optional<std::string> input;  // the first input
  std::vector<std::string> inputs;   // every input, in order, when many are allowed
};

// Reads the entries after the command GNU style: "--name value", "--name=value", "-o value",
// "-ovalue", short flags bundled ("-qo value"), "--" ending the options, and "-" alone an
// operand (standard input or output). One input only unless `many_inputs`; a value option given twice, an empty
// value, a flag given a value and an unknown option are refused, and so is a value in its own
// entry that looks like an option: "--colors -q" is far likelier a forgotten value than colors
// named "-q". `arguments` is the whole argument vector (entry 0 the program's name, entry 1
// the command); `command` names it in messages: "palvex fit". The problem is the first one
// found.
Expected<ScannedOptions> ScanOptions(const std::vector<std::wstring>& arguments,
                                     std::span<const OptionSpec> options,
                                     std::string_view command, bool many_inputs = false);

// An option's value read as a whole decimal number: digits, a '-' before them at most,
// nothing else. A number beyond 64 bits is one all the same, only out of range, and is told
// apart from text that is no number at all.
struct WholeNumber {
  enum class Reading { kNumber, kNotANumber, kOutOfRange };
  Reading reading = Reading::kNotANumber;
  std::int64_t value = 0;  // when kNumber
};
WholeNumber ReadWholeNumber(std::string_view text);

}  // namespace palvex
