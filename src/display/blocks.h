// Image blocks in arrays of 16-bit elements, and picture files.
#pragma once

#include <cstdint>
#include <string>

#include "display/int16_array.h"

namespace veldorin {

enum PlaceAction : std::int16_t {
  PLACE_OR = 0,
  PLACE_AND = 1,
  PLACE_INVERT = 2,
  PLACE_COPY = 3,
  PLACE_XOR = 4,
};

void capture_block(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   Int16Array& array, int element);
void place_block(std::int16_t x, std::int16_t y, const Int16Array& array, int element,
                 std::int16_t action);
void load_image_file(const std::string& name, Int16Array& array, int element);

}  // namespace veldorin
