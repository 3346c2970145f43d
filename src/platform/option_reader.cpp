/*
 * Sorts and splits command-line words for read_options, and checks the numbers that options carry.
 * When read_options collects operands it asks is_operand first, and only words that fails go on to
 * split_option_word and the table lookup. No state is kept between calls.
 */
#include "platform/option_reader.h"

#include "platform/message_text.h"

namespace veldorin::platform {

std::string in_quotes(std::string_view name) {
  return "'" + quoted_value(name) + "'";
}

std::optional<std::int64_t> whole_number(std::string_view text, std::int64_t low,
                                         std::int64_t high) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Past `high` it can only grow: stop there, before the digits could overflow.
    if (value > (high - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  // Still needed after the loop for a `high` below ten: with high 5 and "7", (5 - 7) / 10
  // truncates to 0, so the loop lets 7 through.
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::string bad_number(std::string_view what, std::string_view text, std::string_view option,
                       std::int64_t low, std::int64_t high) {
  return "bad " + std::string(what) + " " + in_quotes(text) + " for " + in_quotes(option) +
         " (want a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ")";
}

OptionWord split_option_word(std::string_view word, std::span<const OptionAlias> aliases) {
  for (const OptionAlias& alias : aliases) {
    if (word == alias.written) return {std::string(alias.name), std::nullopt};
  }
  OptionWord read{std::string(word), std::nullopt};
  // The first '=' splits, so "--a=b=c" has the value "b=c"; "--a=" has an empty value, which is
  // not the same as none.
  if (const auto eq = word.find('='); word.starts_with("--") && eq != std::string_view::npos) {
    read.value = std::string(word.substr(eq + 1));
    read.name.resize(eq);
  }
  return read;
}

bool is_operand(std::string_view word) {
  return word == "-" || !word.starts_with('-');
}

}  // namespace veldorin::platform
