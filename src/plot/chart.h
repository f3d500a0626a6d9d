// A chart as data: two axes and the series drawn between them. The text and
// SVG renderers draw it; neither knows what the numbers are.
#pragma once

#include <string>
#include <vector>

namespace talmo::plot {

struct Point {
  double x = 0;
  double y = 0;
};

struct Axis {
  double low = 0;
  double high = 1;
  std::vector<double> ticks;  // within low..high, ascending
  double step = 1;            // between ticks, for their labels' decimals
  std::string title;
};

enum class Mark {
  Line,     // a polyline through the points
  Stems,    // a stem from y = 0 to each point
  Dotted,   // a thin dotted polyline, for a reference curve
  Dots,     // a dot at each point (SVG only)
  Band,     // the area between the points and `lower` (SVG only)
};

struct Series {
  std::string name;  // in the legend; none when empty
  std::vector<Point> points;
  Mark mark = Mark::Line;
  std::vector<Point> lower;  // a Band's lower edge, a point under each of points
};

struct Chart {
  std::string title;
  Axis x;
  Axis y;
  std::vector<Series> series;  // the drawn ones first; Dotted ones are references
};

// The label of a tick, with as many decimals as the step between ticks needs.
std::string tick_label(double value, double step);

// An axis over at least [low, high], widened outward to whole steps of a round
// size (1, 2, 2.5 or 5 times a power of ten) giving at most most_ticks ticks.
Axis rounded_axis(double low, double high, int most_ticks);

// An axis over exactly [low, high], with round ticks inside it, no closer
// than least_step.
Axis fixed_axis(double low, double high, int most_ticks, double least_step = 0);

// How a text chart keys the drawn (not Dotted) series of a chart: '*' for a
// lone series, else its number from '1'.
char series_key(const Chart& chart, std::size_t index);

}  // namespace talmo::plot
