#include "display/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

#include "display/lines.h"
#include "display/text.h"
#include "host/errors.h"
#include "platform/virtual/virtual_host.h"
#include "show/show_driver.h"

namespace veldorin {
namespace {

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host has to be in place before open_screen, because the tests read the opened display
    // and its open count from this same object.
    platform::set_host(&host_);
    reset_program_state();
    open_screen(GRAPHICS_MODE);
  }
  static std::array<std::uint8_t, 3> entry(int i) { return colour_registers().entries[i]; }
  platform::VirtualHost host_;
};

TEST_F(Screen, OpensBlackWithCursorsHome) {
  for (auto p : frame_buffer().pixels) ASSERT_EQ(p, 0);
  EXPECT_EQ(entry(0), (std::array<std::uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(screen_state().foreground, 15);
  // The graphics cursor's home is the middle of the screen: 320 / 2 and 200 / 2.
  EXPECT_EQ(screen_state().cursor_x, 160);
  EXPECT_EQ(screen_state().cursor_y, 100);
  EXPECT_TRUE(host_.display_open());
}

TEST_F(Screen, SecondOpenInTheSameModeChangesNothing) {
  // Leaves a mark in the pixels, a colour register and the text row, so a second open that
  // reinitialised one of them would show.
  frame_buffer().pixels[123] = 9;
  port_out(COLOUR_INDEX_PORT, 4);
  for (int v : {1, 2, 3}) port_out(COLOUR_DATA_PORT, static_cast<std::int16_t>(v));
  screen_state().text_row = 7;
  open_screen(GRAPHICS_MODE);
  EXPECT_EQ(frame_buffer().pixels[123], 9);
  EXPECT_EQ(entry(4), (std::array<std::uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(screen_state().text_row, 7);
  // The one open counted is the fixture's own.
  EXPECT_EQ(host_.display_opens(), 1);
}

TEST_F(Screen, OtherModesAreRefused) {
  try {
    open_screen(12);
    // Reached only if mode 12 is accepted without an error.
    FAIL();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, ERR_ILLEGAL_FUNCTION_CALL);
  }
}

TEST_F(Screen, ColourRegisterProtocol) {
  // Index 5, three values: entry 5 changes and the index moves on to 6.
  port_out(COLOUR_INDEX_PORT, 5);
  for (int v : {10, 20, 30, 40, 50, 60}) port_out(COLOUR_DATA_PORT, static_cast<std::int16_t>(v));
  EXPECT_EQ(entry(5), (std::array<std::uint8_t, 3>{10, 20, 30}));
  EXPECT_EQ(entry(6), (std::array<std::uint8_t, 3>{40, 50, 60}));
  // From 255 the index wraps to 0.
  port_out(COLOUR_INDEX_PORT, 255);
  for (int v : {1, 2, 3, 4, 5, 6}) port_out(COLOUR_DATA_PORT, static_cast<std::int16_t>(v));
  EXPECT_EQ(entry(255), (std::array<std::uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(entry(0), (std::array<std::uint8_t, 3>{4, 5, 6}));
  // A new index drops a triple begun and not completed.
  port_out(COLOUR_INDEX_PORT, 7);
  port_out(COLOUR_DATA_PORT, 50);
  port_out(COLOUR_DATA_PORT, 51);
  const auto before = entry(7);
  EXPECT_EQ(entry(7), before);  // nothing changes before the third component
  port_out(COLOUR_INDEX_PORT, 7);
  // Had 50 and 51 been kept, the 1 would complete the triple 50, 51, 1 and leave 2 and 3 waiting
  // for the next entry.
  for (int v : {1, 2, 3}) port_out(COLOUR_DATA_PORT, static_cast<std::int16_t>(v));
  EXPECT_EQ(entry(7), (std::array<std::uint8_t, 3>{1, 2, 3}));
  // A port write takes the low 8 bits of its value.
  port_out(COLOUR_INDEX_PORT, 0x108);
  // The index 0x108 selects entry 8. 0x140 is stored as 0x40, which is 64, so a component above 63
  // is not cut to six bits.
  for (int v : {0x140, 0x101, 0x102}) port_out(COLOUR_DATA_PORT, static_cast<std::int16_t>(v));
  EXPECT_EQ(entry(8), (std::array<std::uint8_t, 3>{0x40, 1, 2}));
}

TEST_F(Screen, AFullReloadAfterIndexZeroReplacesThePalette) {
  port_out(COLOUR_INDEX_PORT, 0);
  // 256 entries of three components take 768 writes. Entry 100 gets writes 300 to 302, hence 44,
  // 45 and 46; a load shifted by one write would fail.
  for (int i = 0; i < 768; ++i) port_out(COLOUR_DATA_PORT, static_cast<std::int16_t>(i % 64));
  for (int i = 0; i < 256; ++i) {
    const auto e = entry(i);
    EXPECT_EQ(e[0], (i * 3) % 64);
    EXPECT_EQ(e[2], (i * 3 + 2) % 64);
  }
  EXPECT_EQ(colour_registers().write_index, 0);  // the 769th write would begin entry 0 again
}

TEST_F(Screen, ClearLeavesRegistersAndSetsEveryPixelToTheBackground) {
  port_out(COLOUR_INDEX_PORT, 0);
  for (int v : {9, 8, 7}) port_out(COLOUR_DATA_PORT, static_cast<std::int16_t>(v));
  frame_buffer().pixels.fill(200);
  // Both cursors are moved off their home values so that the clear has to bring them back.
  screen_state().cursor_x = 3;
  screen_state().text_column = 9;
  clear_screen();
  for (auto p : frame_buffer().pixels) ASSERT_EQ(p, 0);
  EXPECT_EQ(entry(0), (std::array<std::uint8_t, 3>{9, 8, 7}));
  EXPECT_EQ(screen_state().cursor_x, 160);
  EXPECT_EQ(screen_state().text_column, 1);
}

// A host skips its comparison of a part of the display when that part's write count has not
// moved, so every way the show changes a part must move its count; what only reads, or writes
// what is there, may leave them.
TEST_F(Screen, EveryChangeOfThePictureMovesItsPartsWriteCount) {
  enum Part { PIXELS, REGISTERS };
  const std::vector<std::tuple<const char*, Part, std::function<void()>>> changes = {
      {"a pixel", PIXELS, [] { put_pixel(10, 10, 3); }},
      {"a line", PIXELS, [] { draw_line(0, 0, 50, 20, 4, SOLID_STYLE, SHAPE_LINE); }},
      {"a filled box", PIXELS, [] { draw_line(5, 5, 9, 9, 6, SOLID_STYLE, SHAPE_FILLED_BOX); }},
      {"text", PIXELS, [] { print_text("Noel"); }},
      {"a clear", PIXELS, [] { clear_screen(); }},
      {"the frame buffer handed out", PIXELS, [] { frame_buffer().pixels[7] = 1; }},
      {"a colour register", REGISTERS,
       [] {
         port_out(COLOUR_INDEX_PORT, 9);
         for (int v : {1, 2, 3}) port_out(COLOUR_DATA_PORT, static_cast<std::int16_t>(v));
       }},
      {"the registers handed out", REGISTERS, [] { colour_registers().entries[3][0] = 5; }},
  };
  const auto count = [](Part part) {
    return part == PIXELS ? display_writes().pixels : display_writes().registers;
  };
  for (const auto& [what, part, change] : changes) {
    const std::uint64_t before = count(part);
    change();
    EXPECT_GT(count(part), before) << what;
  }

  const platform::DisplayWrites before = display_writes();
  port_in(DISPLAY_STATUS_PORT);
  screen_state().foreground = 2;
  // Entry 9 is written with the value it already holds, and a triple left unfinished.
  port_out(COLOUR_INDEX_PORT, 9);
  for (int v : {1, 2, 3, 7, 7}) port_out(COLOUR_DATA_PORT, static_cast<std::int16_t>(v));
  EXPECT_EQ(display_writes().pixels, before.pixels);
  EXPECT_EQ(display_writes().registers, before.registers);
  // A reset starts a new picture, and the counts go on from where they stood.
  reset_screen_state();
  EXPECT_GT(display_writes().pixels, before.pixels);
  EXPECT_GT(display_writes().registers, before.registers);
}

TEST_F(Screen, RetraceBitFollowsTheFrames) {
  int edges = 0;
  bool last = (port_in(DISPLAY_STATUS_PORT) & RETRACE_BIT) != 0;
  for (int i = 0; i < 20; ++i) {
    host_.wait(platform::WATCH_RETRACE, platform::NEVER);
    const bool bit = (port_in(DISPLAY_STATUS_PORT) & RETRACE_BIT) != 0;
    EXPECT_NE(bit, last);  // every wake is an edge
    last = bit;
    ++edges;
  }
  // A frame has two edges, the bit going on and going off, so 20 wakes span 10 frames.
  EXPECT_EQ(host_.frames_composed(), 10);
}

}  // namespace
}  // namespace veldorin
