// The command line of every program of the show: one table of options per program, read the same
// way everywhere. "--name VALUE" and "--name=VALUE" are one; an unknown option, a missing value
// and a value given to a flag are told in the same words by each program; numbers are whole
// decimal numbers checked against their range.
//
// A table of our own rather than getopt_long: getopt_long takes any unambiguous abbreviation
// ("--vol" for "--volume"), prints its own messages in other words, keeps its place in globals
// (a test that reads two command lines must reset them) and reorders argv; each of these would
// change what the programs accept or say.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veldorin::platform {

// One option of a program's table: its name with the dashes, the name of its value in the help
// (empty for a flag, which takes none), its help line, and how its value is taken into the
// program's options (false with `error` set when the value is bad).
template <class Target>
struct Option {
  std::string_view name;
  std::string_view value;
  std::string_view help;
  bool (*take)(Target& target, const std::string& value, std::string& error);
};

// A word of the command line read as an option of the table: "-root" as "--root", the way screen
// savers write their programs' options.
struct OptionAlias {
  std::string_view written;
  std::string_view name;
};

// An option's name or value as messages quote it, whichever program tells them: cut to a
// readable length, as every message cuts what it was given (platform/message_text.h).
std::string in_quotes(std::string_view name);

// A whole number from `low` to `high` written in decimal digits alone, as a user types it: no
// sign, no blanks, no fraction. None for anything else, however many digits it has.
std::optional<std::int64_t> whole_number(std::string_view text, std::int64_t low,
                                         std::int64_t high);

// "bad WHAT 'TEXT' for 'OPTION' (want a whole number from LOW to HIGH)", the message for a
// number out of its range or not a number at all.
std::string bad_number(std::string_view what, std::string_view text, std::string_view option,
                       std::int64_t low, std::int64_t high);

// One word of the command line split into the option's name and, for "--name=VALUE", its value.
struct OptionWord {
  std::string name;
  std::optional<std::string> value;
};
OptionWord split_option_word(std::string_view word, std::span<const OptionAlias> aliases);

// Whether `word` is an operand rather than an option: "-" (standard input, by custom) or a word
// that does not start with a dash.
bool is_operand(std::string_view word);

// Reads argv[1..argc) into `target` through `table`, option after option, so that the first
// mistake on the line is the one told. False with `error` set to a one-line message (without the
// program's name) on a usage error. The words that are not options (a folder to work in, a count)
// go to `operands`, and after "--" every word does; without `operands` each is an unknown option.
template <class Target>
bool read_options(std::span<const Option<Target>> table, int argc, char** argv, Target& target,
                  std::string& error, std::vector<std::string>* operands = nullptr,
                  std::span<const OptionAlias> aliases = {}) {
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (operands != nullptr && (options_end || is_operand(word))) {
      operands->emplace_back(word);
      continue;
    }
    if (operands != nullptr && word == "--") {
      options_end = true;
      continue;
    }
    OptionWord read = split_option_word(word, aliases);
    const Option<Target>* entry = nullptr;
    for (const Option<Target>& option : table) {
      if (read.name == option.name) entry = &option;
    }
    if (entry == nullptr) {
      error = "unknown option " + in_quotes(read.name);
      return false;
    }
    if (entry->value.empty() && read.value) {
      error = "option " + in_quotes(read.name) + " takes no value";
      return false;
    }
    if (!entry->value.empty() && !read.value) {
      if (i + 1 >= argc) {
        error = "option " + in_quotes(read.name) + " needs a value";
        return false;
      }
      read.value = argv[++i];
    }
    if (!entry->take(target, read.value.value_or(std::string()), error)) return false;
  }
  return true;
}

}  // namespace veldorin::platform
