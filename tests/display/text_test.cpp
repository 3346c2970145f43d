#include "display/text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "display/font_8x8.h"
#include "host/errors.h"
#include "screen_fixture.h"

namespace veldorin::testing {
namespace {

using TextTest = ScreenTest;

// Whether cell (row, column) shows exactly the glyph of `code` in `colour` on a background of 0.
::testing::AssertionResult cell_shows(int row, int column, char code, std::uint8_t colour) {
  // The cast keeps codes above 127 from turning negative where char is signed. A code without a
  // glyph is expected to show as a blank cell.
  const std::uint8_t* glyph = glyph_rows(static_cast<unsigned char>(code));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The high bit of a glyph row is its leftmost pixel.
      const bool on = glyph != nullptr && (glyph[y] & (0x80 >> x)) != 0;
      // Rows and columns count from 1, so cell (13, 13) has its top left pixel at (96, 96).
      const int px = 8 * (column - 1) + x, py = 8 * (row - 1) + y;
      const std::uint8_t got = frame_buffer().pixels[py * SCREEN_WIDTH + px];
      if (got != (on ? colour : 0)) {
        return ::testing::AssertionFailure() << "cell " << row << "," << column << " '" << code
                                             << "' pixel " << x << "," << y << " is " << int{got};
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(TextTest, TheCaptionFillsNineteenCellsOfRowThirteen) {
  clear_screen();
  locate_cursor(13, 13);
  set_text_colour(255);
  const std::string caption = "Christ, the Lord!  ";
  print_text(caption);
  for (int i = 0; i < 19; ++i) EXPECT_TRUE(cell_shows(13, 13 + i, caption[i], 255));
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      // Column 13 begins at x = 96, and 19 cells of 8 pixels end at 96 + 152 - 1 = 247.
      const bool in_caption = x >= 96 && x <= 247 && y >= 96 && y <= 103;
      if (!in_caption) {
        ASSERT_EQ(pixel(x, y), 0) << x << "," << y;
      }
    }
  }
  // The two trailing spaces leave their cells blank.
  for (int y = 96; y <= 103; ++y) {
    for (int x = 232; x <= 247; ++x) ASSERT_EQ(pixel(x, y), 0);
  }
  EXPECT_EQ(screen_state().text_row, 14);
  EXPECT_EQ(screen_state().text_column, 1);
}

TEST_F(TextTest, ATextTooLongForTheRestOfTheRowStartsOnTheNext) {
  // Column 35 leaves six cells, too few for ten characters, so the whole text moves to row 4
  // instead of being split.
  locate_cursor(3, 35);
  print_text("0123456789");
  EXPECT_TRUE(cell_shows(4, 1, '0', 15));
  EXPECT_TRUE(cell_shows(4, 10, '9', 15));
  EXPECT_TRUE(cell_shows(3, 35, ' ', 15));
  EXPECT_EQ(screen_state().text_row, 5);
  EXPECT_EQ(screen_state().text_column, 1);
  // Exactly the rest of the row stays on it.
  locate_cursor(10, 31);
  // Columns 31 to 40 hold exactly ten characters. Filling the last column must not add a line
  // break of its own, or the cursor would end in row 12.
  print_text("abcdefghij");
  EXPECT_TRUE(cell_shows(10, 40, 'j', 15));
  EXPECT_EQ(screen_state().text_row, 11);
  // Longer than a row from column 1: it goes on in the next row.
  locate_cursor(15, 1);
  // 42 characters fit no row, so the text splits: 40 in row 15, then y and z in columns 1 and 2 of
  // row 16.
  print_text(std::string(40, 'x') + "yz");
  EXPECT_TRUE(cell_shows(15, 40, 'x', 15));
  EXPECT_TRUE(cell_shows(16, 2, 'z', 15));
  EXPECT_EQ(screen_state().text_row, 17);
}

TEST_F(TextTest, EndingTheLastRowScrollsTheScreenUpOneRowOfCells) {
  // This pixel is in the top line of text row 2; a scroll by one cell takes it from y = 8 to y =
  // 0.
  set_pixel(3, 8, 44);
  locate_cursor(25, 1);
  print_text("A");
  EXPECT_EQ(pixel(3, 0), 44);
  EXPECT_TRUE(cell_shows(24, 1, 'A', 15));
  EXPECT_TRUE(cell_shows(25, 1, ' ', 15));
  // The cursor stays in row 25, now blank, because the scroll has moved the A up to row 24.
  EXPECT_EQ(screen_state().text_row, 25);
  EXPECT_EQ(screen_state().text_column, 1);
}

TEST_F(TextTest, GlyphPixelsOnlyAreWritten) {
  // A fill other than 0 tells pixels left alone from pixels painted with the background.
  frame_buffer().pixels.fill(3);
  set_text_colour(200);
  print_text("H");
  const std::uint8_t* h = glyph_rows('H');
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pixel(x, y), (h[y] & (0x80 >> x)) ? 200 : 3);
  }
}

TEST_F(TextTest, BadCursorPositionsAndColoursAreRefusedAndChangeNothing) {
  locate_cursor(5, 6);
  // Each bound is missed by one on either side: rows run from 1 to 25, columns from 1 to 40.
  for (const auto& position : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 41}, {-1, -1}}) {
    // Plain copies: clang 14 cannot capture a structured binding in a lambda.
    const int row = position.first, column = position.second;
    EXPECT_EQ(error_of([&] {
                locate_cursor(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
              }),
              ERR_ILLEGAL_FUNCTION_CALL)
        << row << "," << column;
  }
  // Both values must be checked before either is stored: {1, 41} has a valid row, which would
  // otherwise replace the 5.
  EXPECT_EQ(screen_state().text_row, 5);
  EXPECT_EQ(screen_state().text_column, 6);
  // An absent coordinate keeps its current value.
  locate_cursor(std::nullopt, 40);
  EXPECT_EQ(screen_state().text_row, 5);
  locate_cursor(25, std::nullopt);
  EXPECT_EQ(screen_state().text_column, 40);

  set_text_colour(4);
  // Cut to eight bits, 256 would pass as colour 0 and -1 as 255, so the range check has to see the
  // full value.
  EXPECT_EQ(error_of([] { set_text_colour(256); }), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(error_of([] { set_text_colour(-1); }), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(screen_state().foreground, 4);
  // Comes last, since printing needs an open screen.
  close_screen();
  EXPECT_EQ(error_of([] { print_text("x"); }), ERR_ILLEGAL_FUNCTION_CALL);
}

TEST(Font, EveryPrintableCodeHasItsOwnGlyph) {
  std::set<std::vector<std::uint8_t>> seen;
  for (int code = FONT_FIRST_CODE; code <= FONT_LAST_CODE; ++code) {
    const std::uint8_t* g = glyph_rows(static_cast<unsigned char>(code));
    ASSERT_NE(g, nullptr) << code;
    int lit = 0;
    for (int y = 0; y < 8; ++y) lit += __builtin_popcount(g[y]);
    // Holds both ways: the space has no lit pixel, and every other code has at least one.
    EXPECT_EQ(lit == 0, code == ' ') << code;
    // insert reports false when the same eight rows are already in the set.
    EXPECT_TRUE(seen.insert({g, g + 8}).second) << "glyph of " << char(code) << " repeats";
  }
  EXPECT_EQ(glyph_rows(31), nullptr);
  EXPECT_EQ(glyph_rows(127), nullptr);
}

// Text runs together on the screen, so a glyph that strays into the last column touches its
// neighbour, and one that reaches the bottom row touches the line below unless it has to.
TEST(Font, GlyphsKeepClearOfTheirNeighbours) {
  const std::string reaching_down = ",;_gjpqy";
  for (int code = FONT_FIRST_CODE; code <= FONT_LAST_CODE; ++code) {
    const std::uint8_t* g = glyph_rows(static_cast<unsigned char>(code));
    for (int y = 0; y < 8; ++y) EXPECT_EQ(g[y] & 0x01, 0) << char(code) << " row " << y;
    EXPECT_EQ(g[7] != 0, reaching_down.find(char(code)) != std::string::npos) << char(code);
  }
}

// Every character the show can put into words, the caption's and the fatal report's, differs
// from every other in a whole stroke, not in a pixel or two.
TEST(Font, CaptionAndReportCharactersAreClearlyDistinct) {
  std::string text = "Christ, the Lord! in module VELDORIN at address 0123456789ABCDEF:";
  text += "Hit any key to return to system";
  for (int number = 0; number < 256; ++number)
    text += std::string(error_message(static_cast<std::uint8_t>(number)));
  const std::set<char> codes(text.begin(), text.end());
  for (char a : codes) {
    for (char b : codes) {
      if (a >= b) continue;
      const std::uint8_t* ga = glyph_rows(static_cast<unsigned char>(a));
      const std::uint8_t* gb = glyph_rows(static_cast<unsigned char>(b));
      int differing = 0;
      for (int y = 0; y < 8; ++y) differing += __builtin_popcount(ga[y] ^ gb[y]);
      EXPECT_GE(differing, 4) << "'" << a << "' and '" << b << "'";
    }
  }
}

// The caption is read from across the room: no stroke of its glyphs is a single pixel wide.
TEST(Font, CaptionGlyphsHaveNoHairlines) {
  for (char code : std::string("Christ, the Lord!")) {
    const std::uint8_t* g = glyph_rows(static_cast<unsigned char>(code));
    for (int y = 0; y < 8; ++y) {
      const int row = g[y], beside = ((row << 1) | (row >> 1)) & 0xFF;
      EXPECT_EQ(row & ~beside, 0) << "'" << code << "' row " << y;
    }
  }
}

}  // namespace
}  // namespace veldorin::testing
