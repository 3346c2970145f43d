// Data lists: lines of text built into the program, read item by item at run time, and the
// small string operations applied to the items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace veldorin {

// A label names the place just before one record; a label whose record number equals the number
// of records stands behind the last one.
struct DataLabel {
  std::string name;
  std::size_t record = 0;
};

// Records of comma-separated items, kept as text and converted only when read.
struct DataList {
  std::vector<std::string> records;
  std::vector<DataLabel> labels;
};

inline constexpr std::string_view MELODY_DATA = "melody_data";

// The show's built-in list: the scale, the jingle's tokens and its lamp patterns, under the
// label melody_data.
const DataList& show_data_list();

enum class DataKind { INT16, SINGLE, STRING };
using DataValue = std::variant<std::int16_t, float, std::string>;

// A read pointer into one list. It starts unset; the first read of an unset pointer begins at the
// first record. A read that fails leaves the pointer where it was.
class DataReader {
 public:
  explicit DataReader(const DataList& list) : list_(&list) {}
  explicit DataReader(const DataList&& list) = delete;  // the list must outlive its reader

  // Moves to the first record after the label; an unknown label is "Illegal function call".
  void restore(std::string_view label);
  // The next item, converted to the kind; the value's alternative is the kind asked for.
  DataValue read(DataKind kind);
  std::int16_t read_int16() { return std::get<std::int16_t>(read(DataKind::INT16)); }
  float read_single() { return std::get<float>(read(DataKind::SINGLE)); }
  std::string read_string() { return std::get<std::string>(read(DataKind::STRING)); }

  void unset() { pointer_set_ = false; }

 private:
  const DataList* list_;
  bool pointer_set_ = false;
  std::size_t record_ = 0;  // == records.size() at the end of the list
  std::size_t offset_ = 0;  // within the record's text
};

// The program's one read pointer, over the show's built-in list.
void restore_data(std::string_view label);
DataValue read_data_item(DataKind kind);
std::int16_t read_data_item_int16();
float read_data_item_single();
std::string read_data_item_string();
// Unsets the pointer, as at program start.
void reset_data_list();

// The first / last n characters of s (all of s when n reaches its length); a negative n is
// "Illegal function call".
std::string left_part(std::string_view s, int n);
std::string right_part(std::string_view s, int n);
// The number s begins with after leading blanks, as a 64-bit real; 0 when it begins with none.
// Whatever follows the number is ignored.
double numeric_value(std::string_view s);

}  // namespace veldorin
