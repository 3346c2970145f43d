#include "host/data_list.h"

#include <algorithm>

#include "host/errors.h"
#include "host/number_text.h"
#include "host/rounding.h"

namespace veldorin {
namespace {

// Blanks between items; a carriage return is not one of them (it is skipped only inside numbers).
bool is_item_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

std::size_t skip_item_blanks(std::string_view text, std::size_t p) {
  while (p < text.size() && is_item_blank(text[p])) ++p;
  return p;
}

// A string item: quoted up to the closing quote (or the end of the record), or plain up to the
// next comma with its trailing spaces dropped. Returns the item and the position behind it.
std::pair<std::string, std::size_t> scan_string_item(std::string_view text, std::size_t p) {
  if (p < text.size() && text[p] == '"') {
    const std::size_t close = text.find('"', p + 1);
    if (close == std::string_view::npos) return {std::string(text.substr(p + 1)), text.size()};
    return {std::string(text.substr(p + 1, close - p - 1)), close + 1};
  }
  const std::size_t comma = std::min(text.find(',', p), text.size());
  std::string_view item = text.substr(p, comma - p);
  while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
  return {std::string(item), comma};
}

// A numeric item is the number alone; an empty item reads as 0. What follows is checked by the
// caller, so "4G" or "G4" end up as a syntax error there.
ScannedNumber scan_numeric_item(std::string_view text, std::size_t p) {
  ScannedNumber number = scan_number(text, p);
  if (!number.found) {
    number.end = p;
    number.value = 0.0;
    number.single = 0.0F;
  }
  return number;
}

DataReader& show_reader() {
  static DataReader reader(show_data_list());
  return reader;
}

}  // namespace

void DataReader::restore(std::string_view label) {
  const auto& labels = list_->labels;
  const auto found = std::find_if(labels.begin(), labels.end(),
                                  [&](const DataLabel& l) { return l.name == label; });
  if (found == labels.end()) raise_error(ERR_ILLEGAL_FUNCTION_CALL);
  pointer_set_ = true;
  record_ = std::min(found->record, list_->records.size());
  offset_ = 0;
}

DataValue DataReader::read(DataKind kind) {
  if (!pointer_set_) {
    pointer_set_ = true;
    record_ = 0;
    offset_ = 0;
  }
  if (record_ >= list_->records.size()) raise_error(ERR_OUT_OF_DATA);
  const std::string_view text = list_->records[record_];
  std::size_t p = skip_item_blanks(text, offset_);

  DataValue value;
  if (kind == DataKind::STRING) {
    auto [item, end] = scan_string_item(text, p);
    value = std::move(item);
    p = end;
  } else {
    const ScannedNumber number = scan_numeric_item(text, p);
    if (kind == DataKind::INT16) {
      value = round_to_int(number.value);
    } else {
      if (!number.single) raise_error(ERR_OVERFLOW);
      value = *number.single;
    }
    p = number.end;
  }

  p = skip_item_blanks(text, p);
  if (p < text.size() && text[p] != ',') raise_error(ERR_SYNTAX);
  if (p < text.size()) {
    offset_ = p + 1;
  } else {
    ++record_;
    offset_ = 0;
  }
  return value;
}

void restore_data(std::string_view label) {
  show_reader().restore(label);
}
DataValue read_data_item(DataKind kind) {
  return show_reader().read(kind);
}
std::int16_t read_data_item_int16() {
  return show_reader().read_int16();
}
float read_data_item_single() {
  return show_reader().read_single();
}
std::string read_data_item_string() {
  return show_reader().read_string();
}
void reset_data_list() {
  show_reader().unset();
}

std::string left_part(std::string_view s, int n) {
  if (n < 0) raise_error(ERR_ILLEGAL_FUNCTION_CALL);
  return std::string(s.substr(0, static_cast<std::size_t>(n)));
}

std::string right_part(std::string_view s, int n) {
  if (n < 0) raise_error(ERR_ILLEGAL_FUNCTION_CALL);
  const std::size_t count = std::min(s.size(), static_cast<std::size_t>(n));
  return std::string(s.substr(s.size() - count));
}

double numeric_value(std::string_view s) {
  return scan_number(s, 0).value;
}

}  // namespace veldorin
