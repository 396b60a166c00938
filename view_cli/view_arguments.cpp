/*
 * Turns the command line of `palvex view` into a ViewRequest or a problem to report.
 * ParseViewArguments hands the option table, the texts and Settle to the shared DecideCommand;
 * Settle then checks the scanned values and fills the request. The checks stop at the first
 * problem, so one message is given at a time.
 */
#include "view_cli/view_arguments.h"

#include <array>
#include <string_view>
#include <utility>

#include "cli_shared/version_text.h"
#include "cli_shared/option_scan.h"
#include "platform/wide_text.h"
#include "view_cli/view_help_text.h"

namespace palvex {
namespace {

using platform::DecodeBytes;

constexpr std::string_view kCommand = "palvex view";

// The largest enlargement: beyond it a picture of a few pixels is no clearer, only larger.
constexpr int kLargestScale = 64;

// These values index both kOptions and the scanned values, so a new option needs its entry at the
// same position in each; kOptionCount stays last because it sizes the table.
enum Option { kOutput, kScale, kHelp, kVersion, kOptionCount };

// In the order of Option.
constexpr std::array<OptionSpec, kOptionCount> kOptions = {{
    {"--output", 'o', true}, {"--scale", 0, true}, {"--help", 'h', false},
    {"--version", 0, false},
}};

// --scale.
Expected<void> SettleScale(const ScannedOptions& given, ViewRequest& request) {
  const auto& options = given.values;
  // Without --scale the request keeps its default of 8.
  if (!options[kScale]) return {};
  const std::string& scale = *options[kScale];
  if (!options[kOutput]) {
    return Problem("--scale sets the size of the PNG that -o writes: give -o too");
  }
  const WholeNumber value = ReadWholeNumber(scale);
  if (value.reading == WholeNumber::Reading::kOutOfRange) {
    return Problem("--scale " + scale + " is out of range (1 to " +
                   std::to_string(kLargestScale) + ")");
  }
  if (value.reading != WholeNumber::Reading::kNumber) {
    return Problem("--scale " + scale + " is not a whole number");
  }
  // Reached only with a number that was read in full: 64 passes, 65 is refused. The bounds also
  // make the narrowing to int below lossless.
  if (value.value < 1 || value.value > kLargestScale) {
    return Problem("--scale " + scale + " is not between 1 and " + std::to_string(kLargestScale));
  }
  request.scale = static_cast<int>(value.value);
  return {};
}

// The input and -o.
Expected<void> SettlePaths(const ScannedOptions& given, ViewRequest& request) {
  // An input given as an empty string counts as missing.
  if (!given.input || given.input->empty()) return Problem("Input file is not specified");
  request.input_path = DecodeBytes(*given.input);
  if (given.values[kOutput]) request.output_path = DecodeBytes(*given.values[kOutput]);
  return {};
}

// Turns the option values into a request.
Expected<void> Settle(const ScannedOptions& given, ViewRequest& request) {
  // A wrong --scale is reported before a missing input.
  if (Expected<void> scale = SettleScale(given, request); !scale) return scale;
  return SettlePaths(given, request);
}

}  // namespace

ViewArgumentDecision ParseViewArguments(const std::vector<std::wstring>& arguments) {
  return DecideCommand<ViewRequest>(arguments, kOptions, kCommand, kHelp, kVersion,
                                    kViewHelpText, VersionText, Settle);
}

}  // namespace palvex
