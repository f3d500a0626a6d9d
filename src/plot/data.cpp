// A data file's columns as one chart: the band under the dots, the lines on top.
#include "plot/data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "chart.h"
#include "svg_chart.h"

namespace talmo::plot {
namespace {

constexpr int MOST_TICKS = 8;

// Rows pair up as far as the shorter column goes. A NaN is kept as a point here; range below
// passes over it.
Series series_of(const DataColumn& x, const DataColumn& y, Mark mark) {
  Series s{y.name, {}, mark, {}};
  for (std::size_t i = 0; i < x.values.size() && i < y.values.size(); ++i)
    s.points.push_back({x.values[i], y.values[i]});
  return s;
}

// The least and the greatest finite values of the series' points, either way.
std::pair<double, double> range(const std::vector<Series>& series, bool of_y) {
  // The limits start crossed over, so the first finite point sets both; with no such point they
  // stay crossed and the answer is 0 to 1.
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const Series& s : series) {
    for (const std::vector<Point>* points : {&s.points, &s.lower}) {
      for (const Point& p : *points) {
        // One coordinate that is not finite drops the whole point, so an x without a y does not
        // widen the x axis.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        low = std::min(low, of_y ? p.y : p.x);
        high = std::max(high, of_y ? p.y : p.x);
      }
    }
  }
  if (!(low <= high)) return {0, 1};
  // The axis needs some width: a lone value of 5 gives 4 to 6.
  if (low == high) return {low - 1, high + 1};
  return {low, high};
}

Chart chart_of(const DataPicture& p) {
  Chart chart;
  chart.title = p.title;
  for (const DataColumn& line : p.lines) chart.series.push_back(series_of(p.x, line, Mark::Line));
  for (const DataColumn& dots : p.dots) chart.series.push_back(series_of(p.x, dots, Mark::Dots));
  if (p.band && !p.lines.empty()) {
    const DataColumn& middle = p.lines.front();
    Series band{"\u00b1 " + p.band->name, {}, Mark::Band, {}};
    for (std::size_t i = 0; i < p.x.values.size() && i < middle.values.size() && i < p.band->values.size(); ++i) {
      band.points.push_back({p.x.values[i], middle.values[i] + p.band->values[i]});
      band.lower.push_back({p.x.values[i], middle.values[i] - p.band->values[i]});
    }
    // The band goes in after the lines and dots, so their places in the series, which choose their
    // colours, are the same with or without it.
    chart.series.push_back(std::move(band));
  }
  // Both ranges are taken once the band is in, so its edges count too.
  const auto [x_low, x_high] = range(chart.series, false);
  chart.x = fixed_axis(x_low, x_high, MOST_TICKS);
  chart.x.title = p.x.name;
  const auto [y_low, y_high] = range(chart.series, true);
  chart.y = rounded_axis(y_low, y_high, MOST_TICKS);
  return chart;
}

}  // namespace

std::string data_svg_document(const DataPicture& picture) {
  return chart_document(chart_of(picture), "data");
}

}  // namespace talmo::plot
