// Arrays of signed 16-bit elements with lower bound 0, used as raw storage for image blocks:
// element k begins at byte 2k, low byte first, and a block may begin at any element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veldorin {

inline constexpr std::size_t MAX_ARRAY_BYTES = 65536;

class Int16Array {
 public:
  // Creates the array with elements 0..upper, every element 0. "Duplicate definition" when it
  // exists already, "Subscript out of range" when upper < 0 or the storage would exceed 65536
  // bytes, "Out of memory" when the storage cannot be had.
  void create(int upper);
  bool exists() const { return exists_; }

  std::size_t size_bytes() const { return storage_.size(); }
  int element_count() const { return static_cast<int>(storage_.size() / 2); }
  std::uint8_t* bytes() { return storage_.data(); }
  const std::uint8_t* bytes() const { return storage_.data(); }

  // Bounds-checked element access ("Subscript out of range").
  std::int16_t at(int element) const;
  void set(int element, std::int16_t value);

  // The byte offset of `element`; the position just behind the last element is allowed.
  // "Subscript out of range" otherwise.
  std::size_t byte_offset(int element) const;

 private:
  std::vector<std::uint8_t> storage_;
  bool exists_ = false;
};

}  // namespace veldorin
