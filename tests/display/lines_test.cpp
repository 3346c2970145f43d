#include "display/lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "display/text.h"
#include "screen_fixture.h"

namespace veldorin::testing {
namespace {

constexpr std::uint8_t INK = 9;

struct Pixel {
  int x, y;
  bool operator==(const Pixel&) const = default;
};

void PrintTo(const Pixel& p, std::ostream* os) {
  *os << "(" << p.x << "," << p.y << ")";
}

// Every pixel that is not 0, row by row.
std::vector<Pixel> inked() {
  std::vector<Pixel> out;
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      if (frame_buffer().pixels[y * SCREEN_WIDTH + x] != 0) out.push_back({x, y});
    }
  }
  return out;
}

std::vector<Pixel> sorted(std::vector<Pixel> v) {
  std::sort(v.begin(), v.end(),
            [](Pixel a, Pixel b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  return v;
}

using LinesTest = ScreenTest;

TEST_F(LinesTest, WorkedLinesSetExactlyTheirPixels) {
  struct Case {
    int x1, y1, x2, y2;
    std::uint16_t style;
    std::vector<Pixel> pixels;
  };
  const std::vector<Case> cases = {
      // At k = 1 the exact line is at y = 1/3, past the quarter mark.
      {0, 0, 3, 1, 0xFFFF, {{0, 0}, {1, 1}, {2, 1}, {3, 1}}},
      {0,
       0,
       9,
       2,
       0xFFFF,
       {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 2}, {8, 2}, {9, 2}}},
      // Only the first pixel gets bit 15: both directions start at the end with the smaller x.
      {40, 105, 35, 90, 0x8000, {{35, 90}}},
      {35, 90, 40, 105, 0x8000, {{35, 90}}},
      // A vertical line starts at its first point; its 17th pixel takes bit 15 again.
      {51, 126, 51, 97, 0x8000, {{51, 126}, {51, 110}}},
      {51, 97, 51, 126, 0x8000, {{51, 97}, {51, 113}}},
      {51, 126, 51, 97, 0x0001, {{51, 111}}},
      // 16 pixels of a sparse pattern: the 6th and the 12th.
      {10, 20, 25, 20, 0x0410, {{15, 20}, {21, 20}}},
      {10, 20, 25, 20, 0, {}},
      {7, 7, 7, 7, 0x8000, {{7, 7}}},
      {7, 7, 7, 7, 0x7FFF, {}},
      {-10,
       5,
       10,
       5,
       0xFFFF,
       {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}, {10, 5}}},
  };
  for (const Case& c : cases) {
    frame_buffer().pixels.fill(0);
    draw_line(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1),
              static_cast<std::int16_t>(c.x2), static_cast<std::int16_t>(c.y2), INK, c.style, 0);
    EXPECT_EQ(inked(), sorted(c.pixels)) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
}

TEST_F(LinesTest, SteppingMatchesTheQuarterPixelRuleForEveryDirection) {
  // Pixel k of a line from the end with the smaller x lies floor((4k*minor + 3*major) / (4*major))
  // minor steps away. Lines fanned out from one centre cover all octants and both majors.
  const Pixel centre{160, 100};
  for (int dx = -90; dx <= 90; dx += 7) {
    for (int dy = -90; dy <= 90; dy += 11) {
      frame_buffer().pixels.fill(0);
      const Pixel other{centre.x + dx, centre.y + dy};
      draw_line(static_cast<std::int16_t>(centre.x), static_cast<std::int16_t>(centre.y),
                static_cast<std::int16_t>(other.x), static_cast<std::int16_t>(other.y), INK, 0xFFFF,
                0);
      const Pixel start = other.x < centre.x ? other : centre;
      const Pixel end = other.x < centre.x ? centre : other;
      const int ax = end.x - start.x, ay = std::abs(end.y - start.y);
      const int sy = end.y < start.y ? -1 : 1;
      std::vector<Pixel> expected;
      if (ax > ay) {
        for (int k = 0; k <= ax; ++k)
          expected.push_back({start.x + k, start.y + sy * ((4 * k * ay + 3 * ax) / (4 * ax))});
      } else {
        for (int k = 0; k <= ay; ++k)
          expected.push_back(
              {start.x + (ay == 0 ? 0 : (4 * k * ax + 3 * ay) / (4 * ay)), start.y + sy * k});
      }
      ASSERT_EQ(inked(), sorted(expected)) << "to " << other.x << "," << other.y;
    }
  }
}

TEST_F(LinesTest, PatternStartsAgainWithEveryCallAndLeavesGapsUntouched) {
  frame_buffer().pixels.fill(3);
  draw_line(0, 0, 7, 0, INK, 0xF000, 0);
  draw_line(8, 0, 15, 0, INK, 0xF000, 0);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(pixel(x, 0), (x % 8) < 4 ? INK : 3) << x;
  // The pattern wraps after 16 pixels.
  draw_line(0, 1, 39, 1, INK, 0x8000, 0);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(pixel(x, 1), x % 16 == 0 ? INK : 3) << x;
}

TEST_F(LinesTest, ClippedLinesKeepTheirIntersectionsAtEachEdge) {
  // Each line reaches past one edge; it must draw the same pixels as the segment between the
  // intersection worked out by hand and its inside end.
  struct Case {
    int x1, y1, x2, y2;
    int cx1, cy1, cx2, cy2;
  };
  const std::vector<Case> cases = {
      {-10, 0, 10, 20, 0, 10, 10, 20},           // left: exactly y = 10
      {310, 100, 330, 110, 310, 100, 319, 104},  // right: 104.5 rounds away from the far end
      {100, -5, 110, 15, 103, 0, 110, 15},       // top: 102.5 rounds up
      {200, 190, 190, 210, 200, 190, 196, 199},  // bottom: 195.5 rounds to 196
      {-5, -5, 5, 5, 0, 0, 5, 5},                // through the corner
      {-10, 100, 330, 100, 0, 100, 319, 100},    // past both sides
      {-20000, 50, 100, 50, 0, 50, 100, 50},     // far, within 16-bit arithmetic
  };
  for (const Case& c : cases) {
    frame_buffer().pixels.fill(0);
    draw_line(static_cast<std::int16_t>(c.cx1), static_cast<std::int16_t>(c.cy1),
              static_cast<std::int16_t>(c.cx2), static_cast<std::int16_t>(c.cy2), INK, 0xFFFF, 0);
    const auto expected = inked();
    frame_buffer().pixels.fill(0);
    draw_line(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1),
              static_cast<std::int16_t>(c.x2), static_cast<std::int16_t>(c.y2), INK, 0xFFFF, 0);
    EXPECT_EQ(inked(), expected) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
}

TEST_F(LinesTest, LinesThatMissTheScreenDrawNothing) {
  for (auto [x1, y1, x2, y2] : {std::array{-10, -10, -1, 300}, std::array{-10, 5, 5, -10},
                                std::array{330, 0, 400, 199}, std::array{0, 200, 319, 250}}) {
    draw_line(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
              static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2), INK, 0xFFFF, 0);
  }
  EXPECT_TRUE(inked().empty());
}

TEST_F(LinesTest, AVerticalLineThroughTheScreenStartsItsPatternAtTheEndMovedLast) {
  // The first end is moved onto the top edge, the ends change places, and the second is then
  // moved onto the bottom edge: the pattern runs upward from there.
  draw_line(51, -50, 51, 250, INK, 0x8000, 0);
  std::vector<Pixel> expected;
  for (int y = 199; y >= 0; y -= 16) expected.push_back({51, y});
  EXPECT_EQ(inked(), sorted(expected));
}

TEST_F(LinesTest, AnIntersectionBeyond16BitArithmeticOverflows) {
  EXPECT_EQ(error_of([] { draw_line(-32768, 0, 32767, 0, INK, 0xFFFF, 0); }), ERR_OVERFLOW);
  EXPECT_EQ(error_of([] { draw_line(-30000, -30000, 100, 30000, INK, 0xFFFF, 0); }), ERR_OVERFLOW);
  EXPECT_TRUE(inked().empty());
}

TEST_F(LinesTest, GraphicsCursorFollowsPointsAndLineEnds) {
  draw_line(10, 10, 20, 30, INK, 0, 0);  // style 0 draws nothing but still moves the cursor
  EXPECT_TRUE(inked().empty());
  EXPECT_EQ(screen_state().cursor_x, 20);
  EXPECT_EQ(screen_state().cursor_y, 30);
  put_pixel(-1, 5, 3);  // off the screen: nothing drawn, the cursor still moves
  EXPECT_TRUE(inked().empty());
  EXPECT_EQ(screen_state().cursor_x, -1);
  EXPECT_EQ(get_pixel(320, 0), -1);
  EXPECT_EQ(get_pixel(0, -1), -1);
  EXPECT_EQ(screen_state().cursor_x, -1);  // reading leaves it
}

TEST_F(LinesTest, ColourMinusOneIsTheForegroundAndOtherwiseTheLowByte) {
  set_text_colour(12);
  draw_line(0, 0, 0, 0, -1, 0xFFFF, 0);
  draw_line(1, 0, 1, 0, 0x1234, 0xFFFF, 0);
  put_pixel(2, 0, 0x0107);
  EXPECT_EQ(get_pixel(0, 0), 12);
  EXPECT_EQ(get_pixel(1, 0), 0x34);
  EXPECT_EQ(get_pixel(2, 0), 7);
}

TEST_F(LinesTest, BoxShapesOutlineOrFillTheRectangle) {
  draw_line(13, 12, 10, 10, INK, 0xFFFF, SHAPE_BOX);
  EXPECT_EQ(inked(), (std::vector<Pixel>{{10, 10},
                                         {11, 10},
                                         {12, 10},
                                         {13, 10},
                                         {10, 11},
                                         {13, 11},
                                         {10, 12},
                                         {11, 12},
                                         {12, 12},
                                         {13, 12}}));
  EXPECT_EQ(screen_state().cursor_x, 10);
  frame_buffer().pixels.fill(0);
  // The fill ignores the style and stops at the screen's edges.
  draw_line(-5, 198, 2, 250, INK, 0x0000, SHAPE_FILLED_BOX);
  EXPECT_EQ(inked(),
            (std::vector<Pixel>{{0, 198}, {1, 198}, {2, 198}, {0, 199}, {1, 199}, {2, 199}}));
  EXPECT_EQ(error_of([] { draw_line(0, 0, 5, 5, INK, 0xFFFF, 3); }), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(error_of([] { draw_line(0, 0, 5, 5, INK, 0xFFFF, -1); }), ERR_ILLEGAL_FUNCTION_CALL);
}

TEST_F(LinesTest, TheShowsWindowTurnsYUp) {
  set_window(0, 0, 319, 199, 0);
  put_pixel(250, 50, 7);
  EXPECT_EQ(pixel(250, 149), 7);
  EXPECT_EQ(get_pixel(250, 50), 7);
  // The corners may come in either order.
  set_window(319, 199, 0, 0, 0);
  EXPECT_EQ(get_pixel(250, 50), 7);
  reset_window();
  EXPECT_EQ(get_pixel(250, 149), 7);
  EXPECT_EQ(get_pixel(250, 50), 0);
}

TEST_F(LinesTest, WindowConversionRoundsHalvesToEven) {
  // Scale one half: logical 1, 3, 5, 7 fall on halves 0.5, 1.5, 2.5, 3.5.
  set_window(0, 0, 638, 398, -1);
  for (auto [logical, expected] : {std::pair{1, 0}, {3, 2}, {5, 2}, {7, 4}}) {
    put_pixel(static_cast<std::int16_t>(logical), static_cast<std::int16_t>(logical), 1);
    EXPECT_EQ(screen_state().cursor_x, expected) << logical;
    EXPECT_EQ(screen_state().cursor_y, expected) << logical;
  }
  set_window(0, 0, 638, 398, 0);  // y up: distance from the top edge 398 - 397 = 1, half a pixel
  put_pixel(0, 397, 1);
  EXPECT_EQ(screen_state().cursor_y, 0);
  put_pixel(0, 395, 1);
  EXPECT_EQ(screen_state().cursor_y, 2);
}

TEST_F(LinesTest, WindowConversionKeepsTheLow16Bits) {
  set_window(0, 0, 1, 1, 1);  // 319 pixels per unit
  put_pixel(300, 0, 5);       // 95700 = 65536 + 30164
  EXPECT_EQ(screen_state().cursor_x, 30164);
  put_pixel(-300, 0, 5);  // -95700 wraps to -30164
  EXPECT_EQ(screen_state().cursor_x, -30164);
  EXPECT_EQ(get_pixel(300, 0), -1);
  EXPECT_TRUE(inked().empty());
}

TEST_F(LinesTest, RefusedWithoutGraphicsModeOrWithAFlatWindow) {
  EXPECT_EQ(error_of([] { set_window(0, 0, 0, 199, 0); }), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(error_of([] { set_window(0, 5, 319, 5, 0); }), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_FALSE(screen_state().window.active);
  close_screen();
  for (const auto& op : std::vector<std::function<void()>>{
           [] { set_window(0, 0, 319, 199, 0); }, [] { reset_window(); },
           [] { put_pixel(0, 0, 1); }, [] { get_pixel(0, 0); },
           [] { draw_line(0, 0, 1, 1, 1, 0xFFFF, 0); }}) {
    EXPECT_EQ(error_of(op), ERR_ILLEGAL_FUNCTION_CALL);
  }
}

}  // namespace
}  // namespace veldorin::testing
