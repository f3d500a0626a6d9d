// A grid of character cells to draw dots on. In braille each cell holds 2 × 4
// dots (the Unicode braille patterns); in ASCII each cell is one dot and
// shows the glyph of the pen that drew it last.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talmo::plot {

enum class Cells { Braille, Ascii };

struct Pen {
  char glyph = '*';  // what an ASCII cell shows
  int colour = 0;    // an ANSI foreground colour (31 red, 34 blue, ...), 0 the terminal's own
  bool sparse = false;  // braille: only the dots with x + y even, for a dotted line
};

class Canvas {
 public:
  Canvas(int columns, int rows, Cells cells);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int dots_across() const { return columns_ * dots_x_; }
  int dots_down() const { return rows_ * dots_y_; }
  int dots_per_row() const { return dots_y_; }
  int dots_per_column() const { return dots_x_; }

  // A dot, (0, 0) at the top left; one outside the grid is dropped.
  void dot(int x, int y, const Pen& pen);
  // Every dot of the straight line from (x0, y0) to (x1, y1), both ends included.
  void line(int x0, int y0, int x1, int y1, const Pen& pen);
  // Text over the cells from (column, row) on, in place of their dots.
  void write(int column, int row, std::string_view text, int colour = 0);

  // One row as text up to its last cell that is not blank: UTF-8 in braille,
  // ASCII otherwise; with colour, each run of one colour between ANSI
  // escapes, the row ending in the default colour.
  std::string row_text(int row, bool colour) const;

 private:
  struct Cell {
    std::uint8_t dots = 0;  // braille: bit k is dot k + 1 of the pattern
    char glyph = 0;         // text or an ASCII dot; 0 none
    int colour = 0;
  };

  std::size_t index(int column, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column);
  }
  Cell& at(int column, int row) { return cells_[index(column, row)]; }
  const Cell& at(int column, int row) const { return cells_[index(column, row)]; }

  int columns_;
  int rows_;
  int dots_x_;
  int dots_y_;
  std::vector<Cell> cells_;
};

}  // namespace talmo::plot
