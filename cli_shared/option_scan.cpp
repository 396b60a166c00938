/*
 * Sorts a command's arguments into option values and inputs by a table of options, and reads
 * option text as whole numbers. ScanOptions encodes the entries to bytes and has a Scanner walk
 * them once, left to right, filling a result that ScanOptions owns. An option is looked up, its
 * value gathered, and both handed to Record, which refuses repeated and empty values. The first
 * problem ends the walk and is returned in place of the partly filled result. ReadWholeNumber
 * stands apart and shares no state with the scan.
 */
#include "cli_shared/option_scan.h"

#include <charconv>
#include <cstddef>
#include <system_error>
#include <utility>

#include "platform/wide_text.h"

namespace palvex {
namespace {

// Reads one command line into `given`.
class Scanner {
 public:
  Scanner(std::span<const OptionSpec> options, std::string_view command, bool many_inputs,
          ScannedOptions& given)
      : options_(options), command_(command), many_inputs_(many_inputs), given_(given) {
    // One slot per table row, so an option's index in the table is also its index in `values`; an
    // empty slot means not given.
    given_.values.resize(options.size());
  }

  Expected<void> Scan(const std::vector<std::string>& entries) {
    bool options_ended = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string& entry = entries[i];
      // The value of `option` from the next entry.
      const auto next_value = [&](std::size_t option, std::string& value) -> Expected<void> {
        const std::string name(options_[option].long_name);
        if (i + 1 >= entries.size()) return Problem(name + " needs a value").About(name);
        const std::string& next = entries[i + 1];
        // A lone "-" passes as a value, but "-5" in its own entry does not: it has to be written
        // "--name=-5".
        if (next.starts_with('-') && next != "-") {
          return Problem(name + " is followed by " + next +
                         ", which is not taken as its value (write " + name + "=" + next +
                         " if it is)")
              .About(name);
        }
        value = next;
        // Moves the loop's own index, so that the value is not read again as an input.
        ++i;
        return {};
      };

      // After "--" even "-q" or a second "--" is an input.
      if (options_ended || entry == "-" || !entry.starts_with('-')) {
        if (given_.input && !many_inputs_) {
          return Problem(std::string(command_) + " takes one input file: " + entry +
                         " is one too many");
        }
        if (!given_.input) given_.input = entry;
        given_.inputs.push_back(entry);
      } else if (entry == "--") {
        options_ended = true;
      } else if (entry.starts_with("--")) {
        // Only the first '=' splits: "--output=a=b" gives the value "a=b". Without one, `equals`
        // is npos and the name is the whole entry.
        const std::size_t equals = entry.find('=');
        const std::string_view name = std::string_view(entry).substr(0, equals);
        const std::size_t option = FindLong(name);
        if (option == options_.size()) return UnknownOption(entry);
        std::string value;
        if (equals != std::string::npos) {
          if (!options_[option].takes_value) {
            return Problem(std::string(name) + " takes no value: " + entry).About(std::string(name));
          }
          // "--output=" leaves this empty, which Record refuses.
          value = entry.substr(equals + 1);
        } else if (options_[option].takes_value) {
          if (Expected<void> taken = next_value(option, value); !taken) return taken;
        }
        if (Expected<void> recorded = Record(option, std::move(value)); !recorded) {
          return recorded;
        }
      } else {
        // Short options, bundled: flags, then at most one that takes the rest as its value.
        for (std::size_t at = 1; at < entry.size(); ++at) {
          const std::size_t option = FindShort(entry[at]);
          if (option == options_.size()) return UnknownOption(entry);
          std::string value;
          const bool takes_value = options_[option].takes_value;
          if (takes_value && at + 1 < entry.size()) {
            value = entry.substr(at + 1);
          } else if (takes_value) {
            // Reached when the option is the entry's last letter, as in "-qo value".
            if (Expected<void> taken = next_value(option, value); !taken) return taken;
          }
          if (Expected<void> recorded = Record(option, std::move(value)); !recorded) {
            return recorded;
          }
          // The rest of the entry was the value; going on would read its letters as options.
          if (takes_value) break;
        }
      }
    }
    return {};
  }

 private:
  // The option's place in the table; the table's size when there is none.
  std::size_t FindLong(std::string_view name) const {
    for (std::size_t option = 0; option < options_.size(); ++option) {
      if (options_[option].long_name == name) return option;
    }
    return options_.size();
  }

  std::size_t FindShort(char name) const {
    for (std::size_t option = 0; option < options_.size(); ++option) {
      if (options_[option].short_name == name) return option;
    }
    return options_.size();
  }

  Problem UnknownOption(std::string_view entry) const {
    return Problem(std::string(entry) + " is not an option of " + std::string(command_));
  }

  // Records one option. A value option given twice is refused, since only one of its values
  // could count; a flag may repeat.
  Expected<void> Record(std::size_t option, std::string value) {
    const std::string name(options_[option].long_name);
    if (!options_[option].takes_value) {
      // Engages the slot with "", so a flag is told by the slot being set, not by its text.
      given_.values[option].emplace();
      return {};
    }
    if (given_.values[option]) return Problem(name + " is given more than once").About(name);
    if (value.empty()) return Problem(name + " is empty").About(name);
    given_.values[option] = std::move(value);
    return {};
  }

  std::span<const OptionSpec> options_;
  std::string_view command_;
  bool many_inputs_;
  ScannedOptions& given_;
};

}  // namespace

Expected<ScannedOptions> ScanOptions(const std::vector<std::wstring>& arguments,
                                     std::span<const OptionSpec> options,
                                     std::string_view command, bool many_inputs) {
  std::vector<std::string> entries;
  // Skips the program's name and the command; a shorter vector gives no entries and so an empty
  // result.
  for (std::size_t i = 2; i < arguments.size(); ++i) {
    entries.push_back(platform::EncodeBytes(arguments[i]));
  }
  ScannedOptions given;
  if (Expected<void> scanned = Scanner(options, command, many_inputs, given).Scan(entries);
      !scanned) {
    return std::move(scanned).problem();
  }
  return given;
}

WholeNumber ReadWholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const char* const last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  // from_chars reads every digit of a number too large, so that `end` still shows whether
  // anything follows it.
  if (text.empty() || end != last) return {};
  // Tested after `end`, so that digits with something behind them are no number however long they
  // are. 9223372036854775808, one above the largest 64-bit value, ends here.
  if (error == std::errc::result_out_of_range) return {WholeNumber::Reading::kOutOfRange};
  if (error != std::errc()) return {};
  return {WholeNumber::Reading::kNumber, value};
}

}  // namespace palvex
