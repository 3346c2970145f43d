#include "display/blocks.h"

// Placeholder until the block operations land.
namespace veldorin {

void capture_block(std::int16_t, std::int16_t, std::int16_t, std::int16_t, Int16Array&, int) {}
void place_block(std::int16_t, std::int16_t, const Int16Array&, int, std::int16_t) {}
void load_image_file(const std::string&, Int16Array&, int) {}

}  // namespace veldorin
