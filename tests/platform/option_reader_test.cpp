// The command-line reader every program shares: what a line of words becomes, and the one message
// for each mistake, over a small table of a flag, an option with a value and a checked number.
#include "platform/option_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veldorin::platform {
namespace {

struct Taken {
  bool flag = false;
  std::vector<std::string> names;  // every --name value, in order
  std::int64_t count = 0;
};

constexpr Option<Taken> TABLE[] = {
    {"--flag", "", "a flag",
     [](Taken& t, const std::string&, std::string&) { return t.flag = true; }},
    {"--name", "NAME", "a value, kept as given",
     [](Taken& t, const std::string& v, std::string&) {
       t.names.push_back(v);
       return true;
     }},
    {"--count", "N", "a whole number from 1 to 50",
     [](Taken& t, const std::string& v, std::string& error) {
       const auto n = whole_number(v, 1, 50);
       if (!n) {
         error = bad_number("count", v, "--count", 1, 50);
         return false;
       }
       t.count = *n;
       return true;
     }},
};

constexpr OptionAlias ALIASES[] = {{"-flag", "--flag"}};

struct Line {
  std::vector<std::string> words;
  std::string error;                       // empty: the line is read
  std::vector<std::string> names = {};     // what --name took
  std::vector<std::string> operands = {};  // with operands taken
};

struct Read {
  bool ok = false;
  std::string error;
  Taken taken;
  std::vector<std::string> operands;
};

Read read_line(const std::vector<std::string>& words, bool with_operands) {
  std::vector<std::string> storage = {"program"};
  storage.insert(storage.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (auto& word : storage) argv.push_back(word.data());
  argv.push_back(nullptr);
  Read read;
  read.ok = read_options<Taken>(TABLE, static_cast<int>(storage.size()), argv.data(), read.taken,
                                read.error, with_operands ? &read.operands : nullptr, ALIASES);
  return read;
}

TEST(OptionReader, ReadsEachFormAndTellsEachMistakeInItsWords) {
  const std::vector<Line> lines = {
      {{}, ""},
      {{"--name", "a", "--name=b"}, "", {"a", "b"}},
      // The value is the word after the option, whatever it looks like, and everything after the
      // first '=' of "--name=".
      {{"--name", "--flag"}, "", {"--flag"}},
      {{"--name=x=y"}, "", {"x=y"}},
      {{"--name="}, "", {""}},
      {{"--name", ""}, "", {""}},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1"}, "unknown option '--bogus'"},
      {{"--fla"}, "unknown option '--fla'"},  // no abbreviations
      {{"-f"}, "unknown option '-f'"},
      {{"-flag=1"}, "unknown option '-flag=1'"},  // an alias is one word, never split
      {{"plain"}, "unknown option 'plain'"},
      {{"--name"}, "option '--name' needs a value"},
      {{"--flag", "--count"}, "option '--count' needs a value"},
      {{"--flag=yes"}, "option '--flag' takes no value"},
      {{"--flag="}, "option '--flag' takes no value"},
      {{"--count", "51"}, "bad count '51' for '--count' (want a whole number from 1 to 50)"},
      {{"--count=0"}, "bad count '0' for '--count' (want a whole number from 1 to 50)"},
      // The first mistake of the line is the one told, and nothing after it is read.
      {{"--count", "x", "--bogus"},
       "bad count 'x' for '--count' (want a whole number from 1 to 50)"},
      {{"--bogus", "--count", "x"}, "unknown option '--bogus'"},
  };
  for (const Line& line : lines) {
    const std::string shown = ::testing::PrintToString(line.words);
    const Read read = read_line(line.words, false);
    EXPECT_EQ(read.ok, line.error.empty()) << shown;
    EXPECT_EQ(read.error, line.error) << shown;
    if (read.ok) {
      EXPECT_EQ(read.taken.names, line.names) << shown;
    }
  }
}

TEST(OptionReader, TakesAliasesFlagsAndNumbersIntoTheTarget) {
  const Read read = read_line({"-flag", "--count", "007"}, false);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_TRUE(read.taken.flag);
  EXPECT_EQ(read.taken.count, 7);
}

TEST(OptionReader, OperandsGoAsideInOrderAndAllWordsAfterTheDoubleDash) {
  const std::vector<Line> lines = {
      {{"a", "--name", "n", "b"}, "", {"n"}, {"a", "b"}},
      {{"-", "--name=-"}, "", {"-"}, {"-"}},  // standard input, by custom
      {{"--", "--flag", "-x", "--"}, "", {}, {"--flag", "-x", "--"}},
      {{"a", "--bogus"}, "unknown option '--bogus'"},
  };
  for (const Line& line : lines) {
    const std::string shown = ::testing::PrintToString(line.words);
    const Read read = read_line(line.words, true);
    EXPECT_EQ(read.error, line.error) << shown;
    if (!read.ok) continue;
    EXPECT_EQ(read.taken.names, line.names) << shown;
    EXPECT_EQ(read.operands, line.operands) << shown;
    // After "--", an option's name is a word like any other.
    EXPECT_FALSE(read.taken.flag) << shown;
  }
}

TEST(OptionReader, WholeNumbersAreDigitsAloneWithinTheirRange) {
  struct Case {
    std::string text;
    std::int64_t low, high;
    std::optional<std::int64_t> value;
  };
  const std::vector<Case> cases = {
      {"0", 0, 100, 0},
      {"100", 0, 100, 100},
      {"0100", 0, 100, 100},
      {"101", 0, 100, std::nullopt},
      {"1", 2, 10, std::nullopt},
      {"", 0, 100, std::nullopt},
      {"-1", -5, 100, std::nullopt},  // no sign, whatever the range
      {"+1", 0, 100, std::nullopt},
      {" 1", 0, 100, std::nullopt},
      {"1 ", 0, 100, std::nullopt},
      {"1.0", 0, 100, std::nullopt},
      {"0x10", 0, 100, std::nullopt},
      {"1e2", 0, 1000, std::nullopt},
      // Far past what 64 bits hold: refused, never wrapped round into the range.
      {"18446744073709551617", 0, 100, std::nullopt},
      {"99999999999999999999999999", 0, INT64_MAX / 10, std::nullopt},
      {"922337203685477580", 0, INT64_MAX / 10, INT64_MAX / 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(whole_number(c.text, c.low, c.high), c.value) << "'" << c.text << "'";
  }
}

}  // namespace
}  // namespace veldorin::platform
