/*
 * Checks the drawing grid by setting dots, lines and text on small canvases and comparing the rows
 * read back as text. Dots and line ends are given in dots, written text in cells; a Braille cell
 * holds two by four dots, an ASCII cell one. A row comes back without trailing blanks, with or
 * without colour escapes.
 */
#include "canvas.h"

#include <gtest/gtest.h>

#include <string>

namespace talmo::plot {
namespace {

TEST(Canvas, EachBrailleDotIsItsOwnPatternDot) {
  // Braille dots 1, 2, 3, 7 run down the left column, 4, 5, 6, 8 the right.
  struct Case {
    int x, y;
    const char* cell;
  } const cases[] = {
      {0, 0, "⠁"}, {0, 1, "⠂"}, {0, 2, "⠄"}, {0, 3, "⡀"}, {1, 0, "⠈"}, {1, 1, "⠐"}, {1, 2, "⠠"}, {1, 3, "⢀"},
  };
  Canvas all(1, 1, Cells::Braille);
  for (const Case& c : cases) {
    Canvas one(1, 1, Cells::Braille);
    one.dot(c.x, c.y, {});
    all.dot(c.x, c.y, {});
    EXPECT_EQ(one.row_text(0, false), c.cell) << c.x << ", " << c.y;
  }
  EXPECT_EQ(all.row_text(0, false), "⣿");
}

TEST(Canvas, CellsOfTwoByFourDotsAndOnlyTheGridsOwn) {
  Canvas canvas(3, 2, Cells::Braille);
  EXPECT_EQ(canvas.dots_across(), 6);
  EXPECT_EQ(canvas.dots_down(), 8);
  canvas.dot(2, 4, {});   // column 1, row 1, its top left dot
  canvas.dot(6, 0, {});   // beyond the right edge
  canvas.dot(0, -1, {});  // above the top
  EXPECT_EQ(canvas.row_text(0, false), "") << "a blank row, no trailing blanks";
  EXPECT_EQ(canvas.row_text(1, false), " ⠁");
}

TEST(Canvas, LinesJoinTheirEndsWithoutGaps) {
  Canvas canvas(6, 3, Cells::Ascii);
  // Six columns over three rows: two columns to each row, so the slope shows as pairs with no gap.
  canvas.line(0, 0, 5, 2, {'*'});
  EXPECT_EQ(canvas.row_text(0, false), "**");
  EXPECT_EQ(canvas.row_text(1, false), "  **");
  EXPECT_EQ(canvas.row_text(2, false), "    **");
  Canvas steep(2, 4, Cells::Ascii);
  steep.line(1, 3, 1, 0, {'|'});
  for (int row = 0; row < 4; ++row) EXPECT_EQ(steep.row_text(row, false), " |") << row;
}

TEST(Canvas, ASparsePenDotsEveryOtherDot) {
  Canvas canvas(3, 1, Cells::Braille);
  canvas.line(0, 0, 5, 0, {'.', 0, true});
  canvas.line(0, 1, 5, 1, {'.', 0, true});
  // Which dots are lit depends on the row as well: the upper line keeps x = 0, 2, 4, the lower one
  // 1, 3, 5, so the two interleave.
  EXPECT_EQ(canvas.row_text(0, false), "⠑⠑⠑");
}

TEST(Canvas, AsciiCellsShowTheLastGlyphAndTextReplacesDots) {
  Canvas ascii(4, 1, Cells::Ascii);
  ascii.dot(1, 0, {'*'});
  ascii.dot(1, 0, {'2'});
  ascii.write(3, 0, "ab");  // the 'b' falls off the edge
  EXPECT_EQ(ascii.row_text(0, false), " 2 a");
  Canvas braille(2, 1, Cells::Braille);
  // The line lights (0, 0) to (3, 3); its last two dots lie in cell 1, which the text takes over.
  braille.line(0, 0, 3, 3, {});
  braille.write(1, 0, "3");
  EXPECT_EQ(braille.row_text(0, false), "⠑3");
}

TEST(Canvas, ColoursChangeOnlyBetweenRunsAndEndReset) {
  Canvas canvas(5, 1, Cells::Ascii);
  canvas.dot(0, 0, {'*', 31});
  canvas.dot(1, 0, {'*', 31});
  canvas.dot(3, 0, {'o', 34});
  canvas.dot(4, 0, {'-', 0});
  // The blank between two runs needs no reset, but a glyph of colour 0 does.
  EXPECT_EQ(canvas.row_text(0, true), "\x1b[31m** \x1b[34mo\x1b[0m-");
  EXPECT_EQ(canvas.row_text(0, false), "** o-");
}

}  // namespace
}  // namespace talmo::plot
