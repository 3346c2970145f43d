/*
 * Checks how Int16Array sizes and stores itself: create takes the highest index, not a count,
 * elements lie as byte pairs with the low byte first, and refused calls are compared by the error
 * code error_of returns.
 */
#include "display/int16_array.h"

#include <gtest/gtest.h>

#include "screen_fixture.h"

namespace veldorin::testing {
namespace {

TEST(Int16Array, CreatedZeroedWithElementsStoredLowByteFirst) {
  Int16Array a;
  a.create(3);
  EXPECT_EQ(a.element_count(), 4);
  EXPECT_EQ(a.size_bytes(), 8u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(a.at(k), 0);
  // -2 is 0xFFFE, so byte 2 gets FE and byte 3 gets FF.
  a.set(1, -2);
  EXPECT_EQ(a.bytes()[2], 0xFE);
  EXPECT_EQ(a.bytes()[3], 0xFF);
  EXPECT_EQ(a.at(1), -2);
  EXPECT_EQ(a.byte_offset(4), 8u);  // just behind the last element
}

TEST(Int16Array, BoundsAndDefinitionErrors) {
  Int16Array a;
  a.create(3);
  EXPECT_EQ(error_of([&] { a.create(3); }), ERR_DUPLICATE_DEFINITION);
  EXPECT_EQ(error_of([&] { a.at(4); }), ERR_SUBSCRIPT_OUT_OF_RANGE);
  EXPECT_EQ(error_of([&] { a.set(-1, 1); }), ERR_SUBSCRIPT_OUT_OF_RANGE);
  EXPECT_EQ(error_of([&] { a.byte_offset(5); }), ERR_SUBSCRIPT_OUT_OF_RANGE);
  // Each bound gets an array of its own, because a second create on an existing one is refused.
  Int16Array negative, too_big, largest;
  EXPECT_EQ(error_of([&] { negative.create(-1); }), ERR_SUBSCRIPT_OUT_OF_RANGE);
  EXPECT_FALSE(negative.exists());
  EXPECT_EQ(error_of([&] { too_big.create(32768); }), ERR_SUBSCRIPT_OUT_OF_RANGE);
  largest.create(32767);  // 65536 bytes is the most an array may take
  EXPECT_EQ(largest.size_bytes(), 65536u);
}

}  // namespace
}  // namespace veldorin::testing
