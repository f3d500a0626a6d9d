#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "io/shown.h"
#include "picture.h"
#include "plot/plot.h"
#include "text_chart.h"

namespace talmo::plot {
namespace {

constexpr int LEAST_COLUMNS = 60;
constexpr int LEAST_ROWS = 20;
constexpr int PROMPT_LINES = 1;
constexpr int COLUMNS_PER_X_TICK = 9;
constexpr int ROWS_PER_Y_TICK = 2;
constexpr int LEAST_CHART_ROWS = 6;
// Of the rows the two charts share, the weights get two in five.
constexpr int WEIGHT_SHARE = 2;
constexpr int SHARES = 5;

Room text_room(int columns, int weight_rows, int response_rows, bool unicode) {
  Room room;
  room.samples = 2 * columns;  // at least one a dot column
  room.weight_ticks_x = columns / COLUMNS_PER_X_TICK;
  room.response_ticks_x = columns / COLUMNS_PER_X_TICK;
  room.weight_ticks_y = std::max(weight_rows / ROWS_PER_Y_TICK, 3);
  room.response_ticks_y = std::max(response_rows / ROWS_PER_Y_TICK, 3);
  room.unicode = unicode;
  room.tight = true;  // a few rows: none to spare beyond the values
  return room;
}

void append(std::vector<std::string>& lines, std::vector<std::string> more) {
  lines.insert(lines.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// The picture's lines in columns × rows cells; more lines when even the
// least of each part does not fit.
std::vector<std::string> picture_lines(const Picture& picture, int columns, int rows, const TextStyle& style,
                                       bool legend_figures) {
  std::vector<std::string> lines = flowed({picture.title}, columns);
  // The figures first: the charts share the rows they leave.
  const std::vector<std::string> figure_lines = flowed(figures(picture), columns);
  const int fixed = static_cast<int>(lines.size() + figure_lines.size());
  const int chart_rows = std::max(rows - fixed, 2 * LEAST_CHART_ROWS);
  const int weight_rows = std::max(chart_rows * WEIGHT_SHARE / SHARES, LEAST_CHART_ROWS);
  const int response_rows = chart_rows - weight_rows;
  Room room = text_room(columns, weight_rows, response_rows, style.cells == Cells::Braille);
  room.legend_figures = legend_figures;
  append(lines, chart_lines(weights_chart(picture, room), columns, weight_rows, style));
  append(lines, chart_lines(response_chart(picture, room), columns, response_rows, style));
  append(lines, figure_lines);
  return lines;
}

}  // namespace

std::string terminal_text(const Picture& picture, const TextOptions& options) {
  const int columns = std::max(options.columns, LEAST_COLUMNS);
  const int rows = std::max(options.rows, LEAST_ROWS) - PROMPT_LINES;
  const TextStyle style{options.braille ? Cells::Braille : Cells::Ascii, options.colour};
  std::vector<std::string> lines = picture_lines(picture, columns, rows, style, true);
  // Too many windows for their figures in the legend: their names alone.
  if (static_cast<int>(lines.size()) > rows) lines = picture_lines(picture, columns, rows, style, false);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TextOptions terminal_options(int fd) {
  TextOptions options;
  options.braille = io::utf8_locale();
  if (::isatty(fd) == 0) return options;
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    options.columns = size.ws_col;
    options.rows = size.ws_row;
  }
  const char* term = std::getenv("TERM");
  const char* no_colour = std::getenv("NO_COLOR");
  options.colour = term != nullptr && std::strcmp(term, "dumb") != 0 && (no_colour == nullptr || *no_colour == 0);
  return options;
}

}  // namespace talmo::plot
