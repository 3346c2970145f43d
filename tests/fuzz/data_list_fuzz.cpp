// The data-list reader over lists of any content, read by any sequence of the three kinds with
// restores and the string operations in between. A fatal error is an outcome, and the reader may
// go on after one: a read that fails must leave the pointer where it was. A sanitizer report, a
// value of another kind than asked for, or a failed read that moved the pointer is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_inputs.h"
#include "fuzz_support.h"
#include "host/data_list.h"
#include "host/errors.h"

using namespace veldorin;

namespace {

DataList parse_list(std::string_view text) {
  DataList list;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line[0] == fuzz::DATA_LABEL_MARK) {
      list.labels.push_back({line.substr(1), list.records.size()});
    } else {
      std::replace(line.begin(), line.end(), fuzz::DATA_LINE_FEED_STAND_IN, '\n');
      list.records.push_back(std::move(line));
    }
    start = end + 1;
  }
  return list;
}

// What the next read as a string gives from where `reader` stands, without moving it.
std::string next_string(const DataReader& reader) {
  DataReader probe = reader;
  try {
    return "value " + probe.read_string();
  } catch (const RunTimeError& e) {
    return "error " + std::to_string(e.number);
  }
}

constexpr int MAX_FAILURES = 16;

class Orders {
 public:
  Orders(std::string_view orders, const DataList& list)
      : orders_(orders), list_(list), reader_(list), before_(list) {}

  void run() {
    // Each failure costs a few exceptions; past a handful, an input only gets slower, not richer.
    int failures = 0;
    while (pos_ < orders_.size() && failures < MAX_FAILURES) {
      const char order = orders_[pos_++];
      before_ = reader_;
      try {
        obey(order);
      } catch (const RunTimeError&) {
        ++failures;
        if (next_string(reader_) != next_string(before_)) {
          fuzz::finding(std::string("a failed order '") + order + "' moved the pointer");
        }
        reader_ = before_;
      }
    }
  }

 private:
  int argument() { return pos_ < orders_.size() ? static_cast<signed char>(orders_[pos_++]) : 0; }

  void read(DataKind kind) {
    const DataValue value = reader_.read(kind);
    if (value.index() != static_cast<std::size_t>(kind)) {
      fuzz::finding("a read gave another kind than asked for");
    }
    if (const auto* s = std::get_if<std::string>(&value)) last_string_ = *s;
  }

  void obey(char order) {
    switch (order) {
      case 'i':
        read(DataKind::INT16);
        break;
      case 'f':
        read(DataKind::SINGLE);
        break;
      case 's':
        read(DataKind::STRING);
        break;
      case 'r': {
        const int n = argument() & 0xFF;
        reader_.restore(list_.labels.empty() ? std::string("no label")
                                             : list_.labels[n % list_.labels.size()].name);
        break;
      }
      case 'u':
        reader_.unset();
        break;
      case 'l':
      case 'R': {
        const int n = argument();
        const std::string part =
            order == 'l' ? left_part(last_string_, n) : right_part(last_string_, n);
        if (part.size() != std::min(last_string_.size(), static_cast<std::size_t>(n))) {
          fuzz::finding("a part of a string has the wrong length");
        }
        last_string_ = part;
        break;
      }
      case 'v':
        (void)numeric_value(last_string_);
        break;
      default:
        break;
    }
  }

  std::string_view orders_;
  std::size_t pos_ = 0;
  const DataList& list_;
  DataReader reader_;
  DataReader before_;
  std::string last_string_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_scratch_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::fresh_program_state(false);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t first_line_end = std::min(input.find('\n'), input.size());
  const std::string_view orders = input.substr(0, first_line_end);
  const DataList list =
      parse_list(first_line_end < input.size() ? input.substr(first_line_end + 1) : "");
  Orders(orders, list).run();
  // Every record also as the text a number is taken from.
  for (const std::string& record : list.records) {
    try {
      (void)numeric_value(record);
    } catch (const RunTimeError&) {
    }
  }
  return 0;
}
