/*
 * Keeps 16-bit elements as byte pairs in one vector, so numbered access and the raw bytes handed
 * out by the class share the same storage. Until create succeeds the element count is 0, and at
 * and set reject every index.
 */
#include "display/int16_array.h"

#include <new>

#include "host/errors.h"

namespace veldorin {

void Int16Array::create(int upper) {
  if (exists_) raise_error(ERR_DUPLICATE_DEFINITION);
  // An upper of 32767 gives exactly 65536 bytes and passes. The sign is tested first because -1
  // would wrap to a size of 0.
  if (upper < 0 || (static_cast<std::size_t>(upper) + 1) * 2 > MAX_ARRAY_BYTES) {
    raise_error(ERR_SUBSCRIPT_OUT_OF_RANGE);
  }
  try {
    storage_.assign((static_cast<std::size_t>(upper) + 1) * 2, 0);
  } catch (const std::bad_alloc&) {
    raise_error(ERR_OUT_OF_MEMORY);
  }
  exists_ = true;
}

std::int16_t Int16Array::at(int element) const {
  if (element < 0 || element >= element_count()) raise_error(ERR_SUBSCRIPT_OUT_OF_RANGE);
  const std::size_t b = static_cast<std::size_t>(element) * 2;
  return static_cast<std::int16_t>(storage_[b] | (storage_[b + 1] << 8));
}

void Int16Array::set(int element, std::int16_t value) {
  if (element < 0 || element >= element_count()) raise_error(ERR_SUBSCRIPT_OUT_OF_RANGE);
  const std::size_t b = static_cast<std::size_t>(element) * 2;
  const auto u = static_cast<std::uint16_t>(value);
  storage_[b] = static_cast<std::uint8_t>(u & 0xFF);
  storage_[b + 1] = static_cast<std::uint8_t>(u >> 8);
}

std::size_t Int16Array::byte_offset(int element) const {
  if (element < 0 || element > element_count()) raise_error(ERR_SUBSCRIPT_OUT_OF_RANGE);
  return static_cast<std::size_t>(element) * 2;
}

}  // namespace veldorin
