// Numbers written as text: the forms a data item or a string may begin with.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace veldorin {

// What a scan found at a position of a text.
struct ScannedNumber {
  bool found = false;   // false: no number begins there (value 0, end == start)
  std::size_t end = 0;  // just behind the last character of the number, its type mark included
  double value = 0.0;   // the number as a 64-bit real (a "!" number already narrowed)
  std::optional<float>
      single;  // the nearest 32-bit real; empty when the number is beyond its range
};

// Reads the longest beginning of text[start..] that forms a number:
//   [sign] digits with at most one point [E|D [sign] digits]   (blanks between characters ignored)
//   &H hex digits | &O octal digits | & octal digits
// each optionally followed by one type mark % & ! #. Letters may be in either case.
// Raises "Type mismatch" for a mark that does not fit its number and "Overflow" for a number that
// no 64-bit real (or, with "&", no 32-bit integer; with "!", no 32-bit real) can hold.
ScannedNumber scan_number(std::string_view text, std::size_t start);

}  // namespace veldorin
