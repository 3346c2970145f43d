#include "display/blocks.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/lines.h"
#include "screen_fixture.h"

namespace veldorin::testing {
namespace {

// A screen where every pixel tells where it is.
void paint_coordinates() {
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      frame_buffer().pixels[y * SCREEN_WIDTH + x] = static_cast<std::uint8_t>(x * 7 + y * 13);
    }
  }
}

std::uint8_t coordinate_colour(int x, int y) {
  return static_cast<std::uint8_t>(x * 7 + y * 13);
}

std::uint8_t byte_at(const Int16Array& a, std::size_t b) {
  return a.bytes()[b];
}

std::uint16_t word_at(const Int16Array& a, std::size_t b) {
  return static_cast<std::uint16_t>(a.bytes()[b] | (a.bytes()[b + 1] << 8));
}

// A block of w x h pixels with the given values, row by row, written from element `element` on.
void store_block(Int16Array& a, int element, int w, int h, const std::vector<std::uint8_t>& px) {
  std::uint8_t* at = a.bytes() + a.byte_offset(element);
  at[0] = static_cast<std::uint8_t>((w * 8) & 0xFF);
  at[1] = static_cast<std::uint8_t>((w * 8) >> 8);
  at[2] = static_cast<std::uint8_t>(h & 0xFF);
  at[3] = static_cast<std::uint8_t>(h >> 8);
  std::copy(px.begin(), px.end(), at + 4);
}

using BlocksTest = ScreenTest;

TEST_F(BlocksTest, CaptureStoresRowsDownwardWithoutAWindow) {
  paint_coordinates();
  Int16Array a;
  a.create(100);
  capture_block(10, 20, 12, 23, a, 1);  // 3 x 4 pixels from byte 2 on
  EXPECT_EQ(word_at(a, 2), 24);
  EXPECT_EQ(word_at(a, 4), 4);
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 3; ++col) {
      EXPECT_EQ(byte_at(a, 6 + row * 3 + col), coordinate_colour(10 + col, 20 + row));
    }
  }
  EXPECT_EQ(a.at(0), 0);         // nothing before the element
  EXPECT_EQ(byte_at(a, 18), 0);  // nothing behind the block

  // The corners in the other order make the same block.
  Int16Array b;
  b.create(100);
  capture_block(12, 23, 10, 20, b, 1);
  EXPECT_TRUE(std::equal(a.bytes(), a.bytes() + a.size_bytes(), b.bytes()));
}

TEST_F(BlocksTest, UnderTheShowsWindowTheScrollCaptureStoresTheBottomRowFirst) {
  paint_coordinates();
  set_window(0, 0, 319, 199, 0);
  Int16Array scene;
  scene.create(16000);
  capture_block(0, 50, 317, 149, scene, 0);
  EXPECT_EQ(word_at(scene, 0), 2544);
  EXPECT_EQ(word_at(scene, 2), 100);
  for (int row : {0, 1, 99}) {
    for (int col : {0, 200, 317}) {
      EXPECT_EQ(byte_at(scene, 4 + row * 318 + col), coordinate_colour(col, 149 - row)) << row;
    }
  }
  // Placed two columns further right, it lands back on the same rows.
  frame_buffer().pixels.fill(0);
  place_block(2, 50, scene, 0, PLACE_COPY);
  for (int y : {50, 100, 149}) {
    EXPECT_EQ(pixel(1, y), 0);
    EXPECT_EQ(pixel(2, y), coordinate_colour(0, y));
    EXPECT_EQ(pixel(319, y), coordinate_colour(317, y));
  }
  EXPECT_EQ(pixel(100, 49), 0);
  EXPECT_EQ(pixel(100, 150), 0);
}

TEST_F(BlocksTest, PlacingAnchorsStoredRowZeroAtThePointGiven) {
  Int16Array a;
  a.create(20);
  store_block(a, 3, 2, 3, {1, 2, 3, 4, 5, 6});
  place_block(10, 10, a, 3, PLACE_COPY);  // no window: rows go down
  EXPECT_EQ(pixel(10, 10), 1);
  EXPECT_EQ(pixel(11, 10), 2);
  EXPECT_EQ(pixel(10, 12), 5);
  EXPECT_EQ(pixel(11, 12), 6);
  set_window(0, 0, 319, 199, 0);  // y up: logical 50 is screen row 149, rows go up
  place_block(20, 50, a, 3, PLACE_COPY);
  EXPECT_EQ(pixel(20, 149), 1);
  EXPECT_EQ(pixel(21, 148), 4);
  EXPECT_EQ(pixel(20, 147), 5);
  set_window(0, 0, 319, 199, -1);  // y down
  place_block(30, 50, a, 3, PLACE_COPY);
  EXPECT_EQ(pixel(30, 50), 1);
  EXPECT_EQ(pixel(31, 52), 6);
}

TEST_F(BlocksTest, ABlockMustLieWhollyOnTheScreen) {
  Int16Array a;
  a.create(16001);
  std::vector<std::uint8_t> full(320 * 100, 4);
  store_block(a, 0, 320, 100, full);
  set_window(0, 0, 319, 199, 0);
  frame_buffer().pixels.fill(1);
  // Logical 100 is screen row 99: rows 99 up to 0.
  place_block(0, 100, a, 0, PLACE_COPY);
  EXPECT_EQ(pixel(0, 0), 4);
  EXPECT_EQ(pixel(319, 99), 4);
  EXPECT_EQ(pixel(0, 100), 1);
  frame_buffer().pixels.fill(1);
  const auto before = frame_buffer().pixels;
  EXPECT_EQ(error_of([&] { place_block(0, 101, a, 0, PLACE_COPY); }), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(error_of([&] { place_block(1, 50, a, 0, PLACE_COPY); }), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(error_of([&] { place_block(-1, 50, a, 0, PLACE_COPY); }), ERR_ILLEGAL_FUNCTION_CALL);
  reset_window();
  EXPECT_EQ(error_of([&] { place_block(0, 101, a, 0, PLACE_COPY); }), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(frame_buffer().pixels, before);
  place_block(0, 100, a, 0, PLACE_COPY);  // rows 100..199 going down
  EXPECT_EQ(pixel(0, 199), 4);
  EXPECT_EQ(pixel(0, 99), 1);
}

TEST_F(BlocksTest, EachActionCombinesBlockAndScreen) {
  struct Case {
    std::int16_t action;
    std::uint8_t screen, block, result;
  };
  for (const Case& c :
       {Case{PLACE_OR, 12, 10, 14}, Case{PLACE_AND, 12, 10, 8}, Case{PLACE_INVERT, 12, 7, 248},
        Case{PLACE_INVERT, 0, 7, 248}, Case{PLACE_COPY, 12, 10, 10}, Case{PLACE_XOR, 12, 10, 6}}) {
    Int16Array a;
    a.create(4);
    store_block(a, 0, 1, 1, {c.block});
    set_pixel(5, 5, c.screen);
    place_block(5, 5, a, 0, c.action);
    EXPECT_EQ(pixel(5, 5), c.result) << c.action;
  }
  Int16Array a;
  a.create(4);
  store_block(a, 0, 1, 1, {9});
  set_pixel(5, 5, 1);
  for (int bad : {-1, 5}) {
    EXPECT_EQ(error_of([&] { place_block(5, 5, a, 0, static_cast<std::int16_t>(bad)); }),
              ERR_ILLEGAL_FUNCTION_CALL);
  }
  EXPECT_EQ(pixel(5, 5), 1);
}

TEST_F(BlocksTest, CaptureNeedsRoomForTheWholeBlock) {
  Int16Array a;
  a.create(9);  // 20 bytes
  // From element 2 there are 16 bytes: a 3 x 4 block of 12 pixels fits exactly.
  EXPECT_EQ(error_of([&] { capture_block(0, 0, 2, 3, a, 2); }), 0);
  const std::vector<std::uint8_t> kept(a.bytes(), a.bytes() + a.size_bytes());
  EXPECT_EQ(error_of([&] { capture_block(0, 0, 2, 3, a, 3); }), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(error_of([&] { capture_block(0, 0, 0, 0, a, 10); }), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(error_of([&] { capture_block(0, 0, 0, 0, a, 11); }), ERR_SUBSCRIPT_OUT_OF_RANGE);
  EXPECT_EQ(error_of([&] { capture_block(0, 0, 0, 0, a, -1); }), ERR_SUBSCRIPT_OUT_OF_RANGE);
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), a.bytes()));
}

TEST_F(BlocksTest, CaptureBeyondTheScreenStoresColourZeroThere) {
  frame_buffer().pixels.fill(6);
  Int16Array a;
  a.create(20);
  a.set(5, -1);
  capture_block(-2, -1, 1, 0, a, 0);  // 4 x 2, half of it off the screen
  EXPECT_EQ(word_at(a, 0), 32);
  EXPECT_EQ(word_at(a, 2), 2);
  const std::vector<std::uint8_t> expected = {0, 0, 0, 0, 0, 0, 6, 6};
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), a.bytes() + 4));
  capture_block(318, 199, 321, 199, a, 0);
  const std::vector<std::uint8_t> right = {6, 6, 0, 0};
  EXPECT_TRUE(std::equal(right.begin(), right.end(), a.bytes() + 4));
  // Wider than a header can describe.
  Int16Array wide;
  wide.create(8192);
  EXPECT_EQ(error_of([&] { capture_block(0, 0, 8191, 0, wide, 0); }), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(error_of([&] { capture_block(0, 0, 8190, 0, wide, 0); }), 0);
}

TEST_F(BlocksTest, AStoredBlockLargerThanItsArrayIsRefused) {
  frame_buffer().pixels.fill(2);
  const auto before = frame_buffer().pixels;
  Int16Array a;
  a.create(5);  // 12 bytes: room for 8 pixels behind a header at element 0
  store_block(a, 0, 3, 3, {});
  EXPECT_EQ(error_of([&] { place_block(0, 0, a, 0, PLACE_COPY); }), ERR_ILLEGAL_FUNCTION_CALL);
  store_block(a, 0, 2, 4, {7, 7, 7, 7, 7, 7, 7, 7});  // exactly 8: drawn
  place_block(0, 0, a, 0, PLACE_COPY);
  EXPECT_EQ(pixel(1, 3), 7);
  frame_buffer().pixels = before;
  // A header cut off by the end of the array, and an element past the end.
  EXPECT_EQ(error_of([&] { place_block(0, 0, a, 5, PLACE_COPY); }), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(error_of([&] { place_block(0, 0, a, 6, PLACE_COPY); }), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(error_of([&] { place_block(0, 0, a, 7, PLACE_COPY); }), ERR_SUBSCRIPT_OUT_OF_RANGE);
  // No rows, or less than one pixel across: nothing to draw, wherever it is placed.
  store_block(a, 0, 5, 0, {});
  EXPECT_EQ(error_of([&] { place_block(319, 199, a, 0, PLACE_COPY); }), 0);
  a.set(0, 7);  // 7 bits wide
  a.set(1, 3);
  EXPECT_EQ(error_of([&] { place_block(0, 0, a, 0, PLACE_COPY); }), 0);
  EXPECT_EQ(frame_buffer().pixels, before);
}

TEST_F(BlocksTest, RefusedWithoutGraphicsMode) {
  Int16Array a;
  a.create(100);
  close_screen();
  EXPECT_EQ(error_of([&] { capture_block(0, 0, 1, 1, a, 0); }), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(error_of([&] { place_block(0, 0, a, 0, PLACE_COPY); }), ERR_ILLEGAL_FUNCTION_CALL);
}

}  // namespace
}  // namespace veldorin::testing
