/*
 * Draws a Chart as lines of text for a terminal. chart_lines drives the work: the title and legend
 * are flowed first, the rows they leave set the height of the canvas, the series are drawn on it,
 * and the plot rows and the bottom axis are appended in that order. Mapping turns values into dots
 * for the curves and the ticks alike, so the two line up only while both use the same chart and
 * canvas. Widths are counted in cells by text_width, because the strings carry multi-byte glyphs
 * and colour escapes.
 */
#include "text_chart.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace talmo::plot {
namespace {

constexpr int AXIS_ROWS = 2;  // the bottom axis and its labels
constexpr int LEAST_PLOT_ROWS = 2;
constexpr int LEAST_PLOT_COLUMNS = 8;
constexpr std::string_view GAP = "   ";
constexpr int REFERENCE_COLOUR = 90;
constexpr int SERIES_COLOURS[] = {34, 31, 32, 35, 36, 33};
// A label goes where its curve is farthest from the others, away from the ends.
constexpr double LABEL_FROM = 0.02;
// Below 1, so that the last column label_curves tries stays inside the traces: with 160 dots
// across it tries 3 to 152.
constexpr double LABEL_TO = 0.95;

struct Glyphs {
  std::string_view vertical, tick_left, corner, horizontal, tick_below;
  std::string_view solid_key, dotted_key;
};
constexpr Glyphs UNICODE_GLYPHS{"│", "┤", "└", "─", "┬", "⠒⠒", "⠂⠂"};
// The solid key is empty because legend_entries takes the series' own key whenever the cells are
// ASCII.
constexpr Glyphs ASCII_GLYPHS{"|", "+", "+", "-", "+", "", "."};

// The index is the place among all series, dotted ones included, so legend, curve and label agree
// on a colour; the seventh series takes the first colour again.
int series_colour(std::size_t index) {
  return SERIES_COLOURS[index % (sizeof SERIES_COLOURS / sizeof SERIES_COLOURS[0])];
}

// Colour 0 means none. The escape is closed after the text, so the colour does not run into what
// follows on the line.
std::string coloured(const std::string& text, int colour, bool on) {
  if (!on || colour == 0) return text;
  return "\x1b[" + std::to_string(colour) + "m" + text + "\x1b[0m";
}

std::size_t drawn_count(const Chart& chart) {
  return static_cast<std::size_t>(std::count_if(chart.series.begin(), chart.series.end(),
                                                [](const Series& s) { return s.mark != Mark::Dotted; }));
}

// Where values land in the canvas's dots.
struct Mapping {
  const Chart& chart;
  const Canvas& canvas;
  int x(double v) const { return scaled(v, chart.x.low, chart.x.high, canvas.dots_across() - 1); }
  int y(double v) const {
    const int last = canvas.dots_down() - 1;
    // Dots count downward from the top, so the low end of the axis lands on the last dot row.
    return last - scaled(v, chart.y.low, chart.y.high, last);
  }
  // Needs high above low, which the axes from ticks.cpp ensure, and a finite v, which the drawing
  // code checks with finite first. With last = 99 on an axis 0..10, 5 gives 49.5 and so dot 50,
  // while 1000 is held at 2 spans and gives 198.
  static int scaled(double v, double low, double high, int last) {
    const double t = std::clamp((v - low) / (high - low), -1.0, 2.0);  // far outside stays drawable
    return static_cast<int>(std::lround(t * last));
  }
};

bool finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The legend entry of each named series: its key and its name.
std::vector<std::string> legend_entries(const Chart& chart, const TextStyle& style) {
  const bool ascii = style.cells == Cells::Ascii;
  const Glyphs& glyphs = ascii ? ASCII_GLYPHS : UNICODE_GLYPHS;
  const bool numbered = drawn_count(chart) > 1;
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < chart.series.size(); ++i) {
    const Series& s = chart.series[i];
    if (s.name.empty()) continue;
    std::string key;
    int colour = REFERENCE_COLOUR;
    if (s.mark == Mark::Dotted) {
      key = glyphs.dotted_key;
    } else {
      // Keys are needed where several curves must be told apart, and in ASCII, where the curve
      // itself is made of that character.
      key = ascii || numbered ? std::string(1, series_key(chart, i)) : std::string(glyphs.solid_key);
      colour = series_colour(i);
    }
    entries.push_back(coloured(key, colour, style.colour) + " " + s.name);
  }
  return entries;
}


Pen series_pen(const Chart& chart, std::size_t index, const Series& s, bool ascii) {
  if (s.mark == Mark::Dotted) return Pen{'.', REFERENCE_COLOUR, true};
  return Pen{ascii ? series_key(chart, index) : '*', series_colour(index), false};
}

// A point that is not finite leaves a gap, since both segments that touch it are skipped. A lone
// point has no segment and is drawn as one dot.
void draw_line(Canvas& canvas, const Mapping& map, const Series& s, const Pen& pen) {
  for (std::size_t i = 0; i + 1 < s.points.size(); ++i) {
    const Point& a = s.points[i];
    const Point& b = s.points[i + 1];
    if (finite(a) && finite(b)) canvas.line(map.x(a.x), map.y(a.y), map.x(b.x), map.y(b.y), pen);
  }
  if (s.points.size() == 1 && finite(s.points[0])) canvas.dot(map.x(s.points[0].x), map.y(s.points[0].y), pen);
}

void draw_stems(Canvas& canvas, const Mapping& map, const Series& s, const Pen& pen, bool ascii) {
  const Pen stem{'|', pen.colour, false};
  const Pen tip{'o', pen.colour, false};
  for (const Point& p : s.points) {
    if (!finite(p)) continue;
    canvas.line(map.x(p.x), map.y(0), map.x(p.x), map.y(p.y), ascii ? stem : pen);
    // The tip goes on after its stem, which ends in the same cell.
    if (ascii) canvas.dot(map.x(p.x), map.y(p.y), tip);
  }
}

// The dotted zero line of a chart whose values go below zero.
void draw_zero_line(Canvas& canvas, const Mapping& map, const Chart& chart, bool ascii) {
  // With zero at the very edge of the axis there is no line: both comparisons are strict.
  if (!(chart.y.low < 0 && chart.y.high > 0)) return;
  const Pen pen{'-', REFERENCE_COLOUR, false};
  for (int x = 0; x < canvas.dots_across(); x += ascii ? 1 : 2) canvas.dot(x, map.y(0), pen);
}

// The series' y in dots at each dot column, by straight lines between its
// points; a column beyond its points gets none (-1).
std::vector<int> trace(const Series& s, const Mapping& map, int dots_across) {
  std::vector<int> ys(static_cast<std::size_t>(dots_across), -1);
  for (std::size_t i = 0; i + 1 < s.points.size(); ++i) {
    const Point& a = s.points[i];
    const Point& b = s.points[i + 1];
    if (!finite(a) || !finite(b)) continue;
    // Cut to the canvas, which keeps every index into ys in range. The points must run from left
    // to right: a segment whose right end maps before its left fills no column.
    const int xa = std::max(map.x(a.x), 0);
    const int xb = std::min(map.x(b.x), dots_across - 1);
    for (int x = xa; x <= xb; ++x) {
      // A segment within one dot column has no width to divide by and takes the y of its first
      // point. Where two segments meet in a column, the later one overwrites the earlier.
      const double t = xb == xa ? 0 : static_cast<double>(x - xa) / (xb - xa);
      ys[static_cast<std::size_t>(x)] = static_cast<int>(std::lround(map.y(a.y) + t * (map.y(b.y) - map.y(a.y))));
    }
  }
  return ys;
}

// Each drawn series' key written on its curve, where it stands farthest above
// or below every other curve: braille dots cannot tell the curves apart.
void label_curves(Canvas& canvas, const Mapping& map, const Chart& chart, bool colour) {
  const int across = canvas.dots_across();
  std::vector<std::vector<int>> traces;
  // Dotted series are traced too, which keeps traces and series under the same index and keeps
  // labels away from the references.
  for (const Series& s : chart.series) traces.push_back(trace(s, map, across));
  for (std::size_t k = 0; k < chart.series.size(); ++k) {
    if (chart.series[k].mark == Mark::Dotted) continue;
    int best_x = -1;
    // Lower than any score a column can get, the least being minus dots_down, so the first column
    // where the curve is on the canvas is always taken.
    int best_score = -2 * canvas.dots_down();
    for (int x = static_cast<int>(LABEL_FROM * across); x <= static_cast<int>(LABEL_TO * across); ++x) {
      const int y = traces[k][static_cast<std::size_t>(x)];
      if (y < 0 || y >= canvas.dots_down()) continue;
      int gap = canvas.dots_down();
      for (std::size_t j = 0; j < traces.size(); ++j) {
        // Negative means no curve here, or one above the top; neither narrows the gap.
        const int other = traces[j][static_cast<std::size_t>(x)];
        if (j != k && other >= 0) gap = std::min(gap, std::abs(other - y));
      }
      // The top and bottom rows, where curves crowd at their ends and zeros, only when no other will do.
      const int row = y / canvas.dots_per_row();
      // With 40 dots down, a gap of 30 in an edge row scores -10 and loses even to a gap of 0 in
      // an inner row.
      const int score = row == 0 || row == canvas.rows() - 1 ? gap - canvas.dots_down() : gap;
      // Strictly greater, so that of equally good columns the leftmost gets the label.
      if (score > best_score) {
        best_score = score;
        best_x = x;
      }
    }
    if (best_x < 0) continue;
    const int y = traces[k][static_cast<std::size_t>(best_x)];
    canvas.write(best_x / canvas.dots_per_column(), y / canvas.dots_per_row(),
                 std::string(1, series_key(chart, k)), colour ? series_colour(k) : 0);
  }
}

void draw_series(Canvas& canvas, const Chart& chart, const TextStyle& style) {
  const bool ascii = style.cells == Cells::Ascii;
  const Mapping map{chart, canvas};
  draw_zero_line(canvas, map, chart, ascii);
  // References first, then the drawn series from the last, so the first lies on top.
  for (std::size_t n = chart.series.size(); n-- > 0;) {
    const Series& s = chart.series[n];
    if (s.mark == Mark::Dotted) draw_line(canvas, map, s, series_pen(chart, n, s, ascii));
  }
  for (std::size_t n = chart.series.size(); n-- > 0;) {
    const Series& s = chart.series[n];
    const Pen pen = series_pen(chart, n, s, ascii);
    if (s.mark == Mark::Line) draw_line(canvas, map, s, pen);
    if (s.mark == Mark::Stems) draw_stems(canvas, map, s, pen, ascii);
  }
  // Last, so that no curve is drawn over a label. ASCII curves need none, being made of their
  // keys.
  if (!ascii && drawn_count(chart) > 1) label_curves(canvas, map, chart, style.colour);
}

std::string padded_left(const std::string& text, int width) {
  return std::string(static_cast<std::size_t>(std::max(width - text_width(text), 0)), ' ') + text;
}

// The plot rows behind the left axis with its tick labels.
void append_plot(std::vector<std::string>& lines, const Canvas& canvas, const Chart& chart, int margin,
                 const TextStyle& style) {
  const Glyphs& glyphs = style.cells == Cells::Ascii ? ASCII_GLYPHS : UNICODE_GLYPHS;
  const Mapping map{chart, canvas};
  std::vector<std::string> labels(static_cast<std::size_t>(canvas.rows()));
  for (const double tick : chart.y.ticks) {
    const int row = std::clamp(map.y(tick) / canvas.dots_per_row(), 0, canvas.rows() - 1);
    std::string& label = labels[static_cast<std::size_t>(row)];
    // Two ticks can fall in one row; the first in the axis's order keeps it.
    if (label.empty()) label = tick_label(tick, chart.y.step);
  }
  for (int row = 0; row < canvas.rows(); ++row) {
    const std::string& label = labels[static_cast<std::size_t>(row)];
    std::string line = padded_left(label, margin);
    line += label.empty() ? glyphs.vertical : glyphs.tick_left;
    line += canvas.row_text(row, style.colour);
    lines.push_back(std::move(line));
  }
}

// The bottom axis with a mark at each tick, and the ticks' labels beneath,
// each centred on its mark where it does not run into the one before.
void append_bottom_axis(std::vector<std::string>& lines, const Canvas& canvas, const Chart& chart, int margin,
                        const TextStyle& style) {
  const Glyphs& glyphs = style.cells == Cells::Ascii ? ASCII_GLYPHS : UNICODE_GLYPHS;
  const Mapping map{chart, canvas};
  const int width = margin + 1 + canvas.columns();
  std::vector<bool> marked(static_cast<std::size_t>(canvas.columns()), false);
  std::string labels;
  for (const double tick : chart.x.ticks) {
    const int column = map.x(tick) / canvas.dots_per_column();
    if (column < 0 || column >= canvas.columns()) continue;
    marked[static_cast<std::size_t>(column)] = true;
    const std::string label = tick_label(tick, chart.x.step);
    const int size = static_cast<int>(label.size());
    // Centred, then held inside the line: with margin 4, column 10 and the label 100 the start is
    // 5 + 10 - 1 = 14. Bytes serve as cells here because tick labels are plain ASCII.
    const int start = std::max(std::min(margin + 1 + column - (size - 1) / 2, width - size), 0);
    const int after_last = static_cast<int>(labels.size()) + (labels.empty() ? 0 : 1);
    // At least one blank must part two labels. A label that would come too close is dropped while
    // its mark stays, and the check also keeps the subtraction below from going negative.
    if (start < after_last) continue;
    labels.append(static_cast<std::size_t>(start) - labels.size(), ' ');
    labels += label;
  }
  std::string axis(static_cast<std::size_t>(margin), ' ');
  axis += glyphs.corner;
  for (const bool mark : marked) axis += mark ? glyphs.tick_below : glyphs.horizontal;
  lines.push_back(std::move(axis));
  lines.push_back(std::move(labels));
}

int margin_width(const Chart& chart) {
  int margin = 1;
  for (const double tick : chart.y.ticks) margin = std::max(margin, text_width(tick_label(tick, chart.y.step)));
  return margin;
}

}  // namespace

int text_width(const std::string& text) {
  int width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape is skipped up to its closing m, so a coloured key counts as the key alone. Of a
    // multi-byte character only the first byte counts.
    if (text[i] == '\x1b') {
      while (i < text.size() && text[i] != 'm') ++i;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++width;
    }
  }
  return width;
}

std::vector<std::string> flowed(const std::vector<std::string>& items, int columns) {
  std::vector<std::string> lines;
  const auto fits = [&](const std::string& line, std::string_view gap, const std::string& more) {
    return text_width(line) + static_cast<int>(gap.size()) + text_width(more) <= columns;
  };
  for (const std::string& item : items) {
    if (!lines.empty() && fits(lines.back(), GAP, item)) {
      lines.back() += GAP;
      lines.back() += item;
      continue;
    }
    // On a line of its own, broken at blanks where it is too long.
    lines.emplace_back();
    // The last word ends at the item's size, which puts start one past it and ends the loop; an
    // empty item still yields one empty line. Colour escapes hold no blank, so a break cannot
    // split one.
    for (std::size_t start = 0; start <= item.size();) {
      const std::size_t blank = std::min(item.find(' ', start), item.size());
      const std::string word = item.substr(start, blank - start);
      if (lines.back().empty()) {
        lines.back() = word;
      } else if (fits(lines.back(), " ", word)) {
        lines.back() += ' ' + word;
      } else {
        lines.push_back(word);
      }
      start = blank + 1;
    }
  }
  return lines;
}

std::vector<std::string> chart_lines(const Chart& chart, int columns, int rows, const TextStyle& style) {
  const int margin = margin_width(chart);
  std::vector<std::string> items = legend_entries(chart, style);
  items.insert(items.begin(), chart.title);
  std::vector<std::string> lines = flowed(items, columns);
  // With 12 rows and the title and legend on one line, the plot gets 9 and the axis 2. A legend
  // that flows onto more lines takes its rows from the plot until the least is reached.
  const int plot_rows = std::max(rows - static_cast<int>(lines.size()) - AXIS_ROWS, LEAST_PLOT_ROWS);
  Canvas canvas(std::max(columns - margin - 1, LEAST_PLOT_COLUMNS), plot_rows, style.cells);
  draw_series(canvas, chart, style);
  append_plot(lines, canvas, chart, margin, style);
  append_bottom_axis(lines, canvas, chart, margin, style);
  return lines;
}

}  // namespace talmo::plot
