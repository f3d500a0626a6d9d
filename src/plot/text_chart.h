// A chart drawn in character cells: its title and legend, the plot with a
// labelled axis on the left, and the axis along the bottom with its labels.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"
#include "chart.h"

namespace talmo::plot {

struct TextStyle {
  Cells cells = Cells::Braille;  // braille also brings box-drawing axes and Unicode keys
  bool colour = false;           // ANSI colours for the series
};

// The lines that show the chart in a box of columns × rows cells; as many
// more rows as the title, the legend and a plot of two rows need when rows
// is too few. No line ends in a blank.
std::vector<std::string> chart_lines(const Chart& chart, int columns, int rows, const TextStyle& style);

// The items in order, as many on a line as fit in columns with three blanks
// between them; an item too long for a line of its own is broken at its
// blanks (a word longer than a line stands alone on it).
std::vector<std::string> flowed(const std::vector<std::string>& items, int columns);

// The number of cells a UTF-8 text takes (one a code point), escapes aside.
int text_width(const std::string& text);

}  // namespace talmo::plot
