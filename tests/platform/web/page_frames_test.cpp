// The frames the web host keeps for the page: composed only when the display was written and looks
// different, with the rows whose look changed, in a ring the page finds them in by serial.
#include "platform/web/page_frames.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace veldorin::platform {
namespace {

// source() hands out pointers into this object, so it must outlive their use, and a field changed
// later is what the next compose sees. Raising the counter in `writes` is left to each test.
struct Display {
  std::array<std::uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT> pixels{};
  std::array<std::array<std::uint8_t, 3>, 256> registers{};
  DisplayWrites writes;
  DisplaySource source() { return {pixels.data(), registers.data(), &writes}; }
};

// Rows are gathered from the top down, so the result is ascending and compares directly with a
// written list.
std::vector<int> rows_flagged(const PageFrame& f) {
  std::vector<int> rows;
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    if (f.changed_rows[static_cast<std::size_t>(y)] != 0) rows.push_back(y);
  }
  return rows;
}

TEST(PageFrames, FirstFrameIsWholeAndCarriesItsMomentAndColours) {
  Display d;
  d.registers[5] = {63, 0, 32};
  PageFrames frames;
  ASSERT_TRUE(frames.compose(d.source(), 7, 12345));
  const PageFrame* f = frames.find(frames.newest());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->number, 7);
  EXPECT_EQ(f->cycle, 12345);
  EXPECT_EQ(rows_flagged(*f).size(), static_cast<std::size_t>(SCREEN_HEIGHT));
  // Colours lie three bytes to a register, so register 5 starts at 5 * 3 = 15: red 63 widens to
  // 255, green stays 0 and blue follows at 17.
  EXPECT_EQ(f->colours[15], 255);
  EXPECT_EQ(f->colours[16], 0);
  EXPECT_EQ(f->colours[17], expand_component(32));
}

TEST(PageFrames, DisplayNobodyWroteIsNotLookedAt) {
  Display d;
  PageFrames frames;
  ASSERT_TRUE(frames.compose(d.source(), 0, 0));
  // Changed behind the write counts' back: a compose that looked would find it.
  d.pixels[100] = 9;
  EXPECT_FALSE(frames.compose(d.source(), 1, 100));
  // The refused compose used up no serial: the first frame took 1 and is still the newest.
  EXPECT_EQ(frames.newest(), 1);
  // Once a write is counted the change is found.
  ++d.writes.pixels;
  EXPECT_TRUE(frames.compose(d.source(), 2, 200));
  EXPECT_EQ(rows_flagged(*frames.find(frames.newest())), std::vector<int>{0});
}

TEST(PageFrames, OnlyRowsWhoseLookChangedAreFlagged) {
  struct Case {
    const char* what;
    void (*change)(Display&);
    std::vector<int> rows;  // empty: no frame at all
  };
  const Case cases[] = {
      {"written, looking the same", [](Display& d) { ++d.writes.pixels; }, {}},
      {"one pixel of row 57",
       [](Display& d) {
         // Registers 0 and 1 are both black here, so the row is flagged for its changed pixel
         // value alone.
         d.pixels[57 * SCREEN_WIDTH + 3] = 1;
         ++d.writes.pixels;
       },
       {57}},
      {"a colour only row 10 holds",
       [](Display& d) {
         d.registers[2] = {10, 20, 30};
         ++d.writes.registers;
       },
       {10}},
      {"a colour no pixel holds",
       [](Display& d) {
         d.registers[200] = {1, 1, 1};
         ++d.writes.registers;
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Display d;
    // Set before the first compose, so that it is no change in the second. The other pixels hold
    // 0, so register 2 can affect row 10 alone.
    d.pixels[10 * SCREEN_WIDTH + 5] = 2;
    PageFrames frames;
    ASSERT_TRUE(frames.compose(d.source(), 0, 0));
    c.change(d);
    const bool composed = frames.compose(d.source(), 1, 1000);
    // When nothing is composed, the newest frame is still the first one, with every row flagged,
    // so its rows are compared only after a compose that succeeded.
    EXPECT_EQ(composed, !c.rows.empty());
    if (composed) {
      EXPECT_EQ(rows_flagged(*frames.find(frames.newest())), c.rows);
    }
  }
}

TEST(PageFrames, KeepsTheNewestFramesByTheirSerial) {
  Display d;
  PageFrames frames;
  // Frame k gets serial k + 1, so three frames more than the slots push out serials 1 to 3 and
  // leave 4 to count. Pixel 0 is a byte: count must not pass 256, or the last check fails.
  const int count = PageFrames::SLOTS + 3;
  for (int k = 0; k < count; ++k) {
    d.pixels[0] = static_cast<std::uint8_t>(k);
    ++d.writes.pixels;
    ASSERT_TRUE(frames.compose(d.source(), k, k * 1000));
  }
  EXPECT_EQ(frames.newest(), count);
  EXPECT_EQ(frames.find(0), nullptr);
  EXPECT_EQ(frames.find(count + 1), nullptr);
  EXPECT_EQ(frames.find(count - PageFrames::SLOTS), nullptr);
  for (int serial = count - PageFrames::SLOTS + 1; serial <= count; ++serial) {
    const PageFrame* f = frames.find(serial);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->serial, serial);
    EXPECT_EQ(f->number, serial - 1);
    EXPECT_EQ(f->pixels[0], serial - 1);
  }
}

}  // namespace
}  // namespace veldorin::platform
