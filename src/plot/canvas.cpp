/*
 * Draws into a grid of cells and turns it into terminal text a row at a time. Lines are broken
 * into dots; dot finds the cell and sets a braille bit or a glyph, while write replaces whole
 * cells. A cell has a single colour, that of whatever drew in it last.
 */
#include "canvas.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace talmo::plot {
namespace {

// The pattern bit of each dot of a braille cell, by row and column.
constexpr std::uint8_t BRAILLE_BIT[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// U+2800 + dots, in UTF-8.
void append_braille(std::string& text, std::uint8_t dots) {
  // The pattern's bits are split over the last two bytes: dots 0xC1 gives U+28C1, written E2 A3
  // 81.
  text += static_cast<char>(0xE2);
  text += static_cast<char>(0xA0 | (dots >> 6));
  text += static_cast<char>(0x80 | (dots & 0x3F));
}

void append_colour(std::string& text, int colour) {
  text += "\x1b[";
  text += std::to_string(colour);
  text += 'm';
}

}  // namespace

// index(0, rows_) is the number of cells; it reads columns_, which is declared, and so set, before
// cells_.
Canvas::Canvas(int columns, int rows, Cells cells)
    : columns_(std::max(columns, 1)),
      rows_(std::max(rows, 1)),
      dots_x_(cells == Cells::Braille ? 2 : 1),
      dots_y_(cells == Cells::Braille ? 4 : 1),
      cells_(index(0, rows_)) {}

void Canvas::dot(int x, int y, const Pen& pen) {
  if (x < 0 || y < 0 || x >= dots_across() || y >= dots_down()) return;
  Cell& cell = at(x / dots_x_, y / dots_y_);
  if (dots_x_ == 1) {
    cell.glyph = pen.glyph;
  } else {
    if (pen.sparse && (x + y) % 2 != 0) return;
    cell.dots |= BRAILLE_BIT[y % dots_y_][x % dots_x_];
  }
  cell.colour = pen.colour;
}

void Canvas::line(int x0, int y0, int x1, int y1, const Pen& pen) {
  // Bresenham's algorithm for any slope, with dy kept negative: (0,0) to (3,1) starts with error 3
  // - 1 = 2 and draws (0,0), (1,0), (2,1), (3,1).
  const int dx = std::abs(x1 - x0);
  const int dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1;
  const int sy = y0 < y1 ? 1 : -1;
  for (int error = dx + dy;;) {
    dot(x0, y0, pen);
    if (x0 == x1 && y0 == y1) return;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

void Canvas::write(int column, int row, std::string_view text, int colour) {
  if (row < 0 || row >= rows_) return;
  for (const char c : text) {
    // A fresh Cell clears the dots. The column advances even off the grid, so text starting at -2
    // shows from its third byte.
    if (column >= 0 && column < columns_) at(column, row) = Cell{0, c, colour};
    ++column;
  }
}

std::string Canvas::row_text(int row, bool colour) const {
  const auto blank = [](const Cell& cell) { return cell.glyph == 0 && cell.dots == 0; };
  int end = columns_;
  while (end > 0 && blank(at(end - 1, row))) --end;
  std::string text;
  int current = 0;
  for (int column = 0; column < end; ++column) {
    const Cell& cell = at(column, row);
    // Blanks never switch colour, so a run goes on across them without new escapes.
    if (colour && !blank(cell) && cell.colour != current) {
      current = cell.colour;
      append_colour(text, current);
    }
    if (cell.glyph != 0) {
      text += cell.glyph;
    } else if (cell.dots != 0) {
      append_braille(text, cell.dots);
    } else {
      text += ' ';
    }
  }
  if (current != 0) append_colour(text, 0);
  return text;
}

}  // namespace talmo::plot
