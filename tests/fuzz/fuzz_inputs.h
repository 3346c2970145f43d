// How the fuzz targets read their inputs, shared with the seed maker that writes the show's own
// files and strings in these forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veldorin::fuzz {

// The picture target's input: the arguments of the calls, 28 bytes, then the picture file.
struct PictureCall {
  std::int16_t array_upper = 0;    // the array holds elements 0..array_upper
  std::int16_t load_element = 0;   // load_image_file's destination
  std::int16_t place_element = 0;  // where place_block reads the block (and a capture goes)
  std::int16_t x = 0, y = 0;       // place_block's anchor
  std::int8_t action = 0;
  std::uint8_t flags = 0;  // PICTURE_WINDOW_SET, PICTURE_Y_DOWN, PICTURE_CAPTURE
  std::int16_t window_corners[4] = {};
  std::int16_t capture_corners[4] = {};
};
inline constexpr std::size_t PICTURE_CALL_BYTES = 28;
inline constexpr std::uint8_t PICTURE_WINDOW_SET = 1;
inline constexpr std::uint8_t PICTURE_Y_DOWN = 2;
// Before placing, the rectangle of capture_corners is captured to place_element, as the scroll
// captures the band before it places it again.
inline constexpr std::uint8_t PICTURE_CAPTURE = 4;

inline std::int16_t read_int16(const std::uint8_t* at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | (at[1] << 8)));
}

inline void put_int16(std::vector<std::uint8_t>& out, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  out.push_back(static_cast<std::uint8_t>(u & 0xFF));
  out.push_back(static_cast<std::uint8_t>(u >> 8));
}

// Needs PICTURE_CALL_BYTES bytes.
inline PictureCall read_picture_call(const std::uint8_t* at) {
  PictureCall c;
  c.array_upper = read_int16(at);
  c.load_element = read_int16(at + 2);
  c.place_element = read_int16(at + 4);
  c.x = read_int16(at + 6);
  c.y = read_int16(at + 8);
  c.action = static_cast<std::int8_t>(at[10]);
  c.flags = at[11];
  for (int i = 0; i < 4; ++i) c.window_corners[i] = read_int16(at + 12 + 2 * i);
  for (int i = 0; i < 4; ++i) c.capture_corners[i] = read_int16(at + 20 + 2 * i);
  return c;
}

inline std::vector<std::uint8_t> picture_input(const PictureCall& c,
                                               const std::vector<std::uint8_t>& file) {
  std::vector<std::uint8_t> out;
  put_int16(out, c.array_upper);
  put_int16(out, c.load_element);
  put_int16(out, c.place_element);
  put_int16(out, c.x);
  put_int16(out, c.y);
  out.push_back(static_cast<std::uint8_t>(c.action));
  out.push_back(c.flags);
  for (const std::int16_t v : c.window_corners) put_int16(out, v);
  for (const std::int16_t v : c.capture_corners) put_int16(out, v);
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

// The music target's input: strings separated by line feeds, played one after another (what one
// string sets stays in force for the next).
inline constexpr char MUSIC_STRING_SEPARATOR = '\n';

// The data-list target's input: a first line of reading orders, then one record per line. A line
// that starts with '@' is no record but a label before the next one. In a record, the byte 0x1F
// stands for a line feed, which the reader skips as a blank.
//
// Orders: 'i' reads a 16-bit integer, 'f' a 32-bit real, 's' a string; 'r' restores to the label
// whose number is the next order byte (modulo the labels); 'u' unsets the pointer; 'l' and 'R'
// take the left and right part of the last string read, the next order byte being the count
// (as a signed byte); 'v' takes the numeric value of the last string read.
inline constexpr char DATA_LABEL_MARK = '@';
inline constexpr char DATA_LINE_FEED_STAND_IN = '\x1F';

}  // namespace veldorin::fuzz
