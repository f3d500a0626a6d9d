/*
 * Draws a chart into an SVG drawing and can wrap it in a page of its own. Values pass through one
 * Mapping, shared by axes and series, that turns them into page coordinates. SVG paints later
 * elements over earlier ones, so the order is grid and ticks, series, frame, then legend. Colours
 * are not written on the shapes: they carry class names that the style sheet defines, so a page
 * holding a chart needs that sheet too. The last legend baseline is handed back so the page can be
 * made tall enough.
 */
#include "svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace talmo::plot {
namespace {

constexpr const char* SERIES_COLOURS[] = {"#1f5fbf", "#c0392b", "#2a8c3a", "#8e44ad", "#16a0a0", "#b7950b"};
constexpr std::size_t COLOUR_COUNT = sizeof SERIES_COLOURS / sizeof SERIES_COLOURS[0];
constexpr double TICK_LENGTH = 5;
constexpr double X_LABEL_DROP = 18;
constexpr double X_TITLE_DROP = 36;
constexpr double Y_LABEL_GAP = 8;
constexpr double Y_TITLE_GAP = 52;
constexpr double TEXT_HALF_HEIGHT = 4;
constexpr double STEM_TIP_RADIUS = 3;
constexpr double DOT_RADIUS = 1;
constexpr double TITLE_RISE = 10;
constexpr double LEGEND_GAP_ABOVE = 24;
constexpr double LEGEND_ROW = 18;
constexpr double LEGEND_SAMPLE = 24;
constexpr double LEGEND_GAP = 6;

// Colours repeat after the sixth: index 7 gives "s1", as index 1 does. The index is the place in
// chart.series, so moving a series changes its colour.
std::string series_class(std::size_t index) {
  std::string name(1, 's');
  name += std::to_string(index % COLOUR_COUNT);
  return name;
}

// Holds references, so the chart and the frame must outlive it.
struct Mapping {
  const Chart& chart;
  const Frame& frame;
  double x(double v) const { return frame.left + share(v, chart.x.low, chart.x.high) * frame.width; }
  // SVG's y grows downwards, so the share is turned round: the axis's low end lands on the frame's
  // bottom edge.
  double y(double v) const { return frame.top + (1 - share(v, chart.y.low, chart.y.high)) * frame.height; }
  // Needs high above low, as their difference divides. On an axis from 0 to 10, a value of 15
  // gives 1.5, while 40 is held at 2, one chart size past the frame.
  static double share(double v, double low, double high) {
    return std::clamp((v - low) / (high - low), -1.0, 2.0);  // far outside stays drawable
  }
};

bool finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

void draw_x_axis(Svg& svg, const Chart& chart, const Frame& frame, const Mapping& map) {
  const double bottom = frame.top + frame.height;
  for (const double tick : chart.x.ticks) {
    const double x = map.x(tick);
    svg.line(x, frame.top, x, bottom, "grid");
    // The mark and its label share a class; the style sheet tells them apart as line.xtick and
    // text.xtick.
    svg.line(x, bottom, x, bottom + TICK_LENGTH, "xtick");
    svg.text(x, bottom + X_LABEL_DROP, tick_label(tick, chart.x.step), "xtick");
  }
  svg.text(frame.left + frame.width / 2, bottom + X_TITLE_DROP, chart.x.title, "xtitle");
}

void draw_y_axis(Svg& svg, const Chart& chart, const Frame& frame, const Mapping& map) {
  for (const double tick : chart.y.ticks) {
    const double y = map.y(tick);
    svg.line(frame.left, y, frame.left + frame.width, y, "grid");
    svg.line(frame.left - TICK_LENGTH, y, frame.left, y, "ytick");
    // A text's y is its baseline, so it is lowered by half the letters' height to centre the label
    // on the tick.
    svg.text(frame.left - Y_LABEL_GAP, y + TEXT_HALF_HEIGHT, tick_label(tick, chart.y.step), "ytick");
  }
  const double x = frame.left - Y_TITLE_GAP;
  const double y = frame.top + frame.height / 2;
  // Built through element because text takes no transform. The rotation is about the title's own
  // position, so it turns in place and reads upwards.
  svg.element("text", {{"class", "ytitle"}, {"x", Svg::number(x)}, {"y", Svg::number(y)},
                       {"transform", "rotate(-90 " + Svg::number(x) + " " + Svg::number(y) + ")"}},
              chart.y.title);
  // With zero at an end of the axis the line would fall on the frame, so it is drawn just when
  // zero lies strictly inside.
  if (chart.y.low < 0 && chart.y.high > 0) svg.line(frame.left, map.y(0), frame.left + frame.width, map.y(0), "zero");
}

// Points that are not finite are left out and their neighbours become adjacent, so a line runs
// straight across a gap.
std::vector<Point> mapped(const Series& s, const Mapping& map) {
  std::vector<Point> points;
  for (const Point& p : s.points) {
    if (finite(p)) points.push_back({map.x(p.x), map.y(p.y)});
  }
  return points;
}

// A band's outline: along its upper edge, back along its lower one, where both are finite.
std::vector<Point> outline(const Series& s, const Mapping& map) {
  std::vector<Point> upper, lower;
  for (std::size_t i = 0; i < s.points.size() && i < s.lower.size(); ++i) {
    // A pair goes as a whole, which keeps both edges over the same abscissae.
    if (!finite(s.points[i]) || !finite(s.lower[i])) continue;
    upper.push_back({map.x(s.points[i].x), map.y(s.points[i].y)});
    lower.push_back({map.x(s.lower[i].x), map.y(s.lower[i].y)});
  }
  // The lower edge is added backwards: three pairs give u0 u1 u2 l2 l1 l0, and the polygon closes
  // from l0 to u0. In forward order the outline would cross itself.
  upper.insert(upper.end(), lower.rbegin(), lower.rend());
  return upper;
}

void draw_one(Svg& svg, const Series& s, std::size_t index, const Mapping& map, std::string_view id) {
  switch (s.mark) {
    case Mark::Dotted:
      svg.polyline(mapped(s, map), "reference", "");
      break;
    case Mark::Line:
      // Ids count from 1: the first series of a chart "data" is "data-1". Lines are the one mark
      // that gets an id, and the number is the place in chart.series, not a count of lines.
      svg.polyline(mapped(s, map), series_class(index), std::string(id) + "-" + std::to_string(index + 1));
      break;
    case Mark::Stems:
      for (const Point& p : mapped(s, map)) {
        // Stems rise from the value zero, so a chart of stems needs zero on its y axis.
        svg.line(p.x, map.y(0), p.x, p.y, series_class(index));
        svg.circle(p.x, p.y, STEM_TIP_RADIUS, series_class(index));
      }
      break;
    case Mark::Dots:
      for (const Point& p : mapped(s, map)) svg.circle(p.x, p.y, DOT_RADIUS, series_class(index));
      break;
    case Mark::Band:
      // Two classes, so that the sheet's rule for a band in this colour applies.
      svg.polygon(outline(s, map), "band " + series_class(index));
      break;
  }
}

// Bands and references first, then the drawn series from the last, so the first lies on top.
void draw_series(Svg& svg, const Chart& chart, const Mapping& map, std::string_view id) {
  const auto under = [](const Series& s) { return s.mark == Mark::Dotted || s.mark == Mark::Band; };
  // The test comes before the decrement, so the unsigned index runs down to 0 without wrapping
  // into the loop body.
  for (std::size_t n = chart.series.size(); n-- > 0;) {
    if (under(chart.series[n])) draw_one(svg, chart.series[n], n, map, id);
  }
  for (std::size_t n = chart.series.size(); n-- > 0;) {
    if (!under(chart.series[n])) draw_one(svg, chart.series[n], n, map, id);
  }
}

// One row a named series, the first a gap below the baseline y; returns the
// baseline of the last row, or y when there is none.
double draw_legend(Svg& svg, const Chart& chart, const Frame& frame, double y) {
  double next = y + LEGEND_GAP_ABOVE;
  for (std::size_t i = 0; i < chart.series.size(); ++i) {
    const Series& s = chart.series[i];
    // A series without a name takes no row, yet i still counts it, so the colours match those in
    // the chart.
    if (s.name.empty()) continue;
    const double sample_y = next - TEXT_HALF_HEIGHT;
    if (s.mark == Mark::Dots) {
      // Twice the radius used in the chart, as a single dot would be hard to see.
      svg.circle(frame.left + LEGEND_SAMPLE / 2, sample_y, 2 * DOT_RADIUS, series_class(i));
    } else if (s.mark == Mark::Band) {
      svg.rect(frame.left, sample_y - TEXT_HALF_HEIGHT, LEGEND_SAMPLE, 2 * TEXT_HALF_HEIGHT,
               "band " + series_class(i));
    } else {
      svg.line(frame.left, sample_y, frame.left + LEGEND_SAMPLE, sample_y,
               s.mark == Mark::Dotted ? "reference" : series_class(i));
    }
    svg.text(frame.left + LEGEND_SAMPLE + LEGEND_GAP, next, s.name, "legend");
    // y follows the row just written while next is already one further. From a y of 446, two names
    // sit at 470 and 488, and 488 is returned.
    y = next;
    next += LEGEND_ROW;
  }
  return y;
}

}  // namespace

double draw_chart(Svg& svg, const Chart& chart, const Frame& frame, std::string_view id) {
  const Mapping map{chart, frame};
  svg.open_group({{"id", std::string(id)}});
  svg.text(frame.left, frame.top - TITLE_RISE, chart.title, "charttitle");
  draw_x_axis(svg, chart, frame, map);
  draw_y_axis(svg, chart, frame, map);
  draw_series(svg, chart, map, id);
  // Drawn after the series, so the border stays whole where a curve touches it.
  svg.rect(frame.left, frame.top, frame.width, frame.height, "frame");
  // The legend measures its first gap from the baseline of the x axis's title.
  const double last = draw_legend(svg, chart, frame, frame.top + frame.height + X_TITLE_DROP);
  svg.close_group();
  return last;
}

std::string chart_document(const Chart& chart, std::string_view id) {
  constexpr double PAGE_WIDTH = 760;
  constexpr Frame FRAME{80, 50, 640, 360};
  constexpr double BOTTOM_MARGIN = 12;
  Svg svg;
  svg.style(chart_style());
  // The background goes in before the chart or it would cover it. Its size is in percent, which
  // rect cannot take, so it fills the page whatever height comes out below.
  svg.element("rect", {{"class", "page"}, {"width", "100%"}, {"height", "100%"}});
  const double bottom = draw_chart(svg, chart, FRAME, id);
  // The height depends on the legend's length: a last baseline at 488 gives a page 500 high.
  return svg.document(PAGE_WIDTH, bottom + BOTTOM_MARGIN);
}

// The class names here must match those the drawing functions pass. A rule is written for each of
// the colours, used by the chart or not, so the sheet is the same for any chart.
std::string chart_style() {
  std::string css =
      "text{font-family:sans-serif;font-size:12px;fill:#222}"
      ".page{fill:#fff}.title{font-size:16px;font-weight:bold;text-anchor:middle}.charttitle{font-size:13px}"
      "text.xtick,.xtitle,.ytitle{text-anchor:middle}text.ytick{text-anchor:end}"
      ".frame{fill:none;stroke:#444;stroke-width:1}.grid{stroke:#e6e6e6;stroke-width:1}"
      "line.xtick,line.ytick{stroke:#444;stroke-width:1}.zero{stroke:#888;stroke-dasharray:2 3}"
      
      "polyline{fill:none;stroke-linejoin:round}"
      ".reference{fill:none;stroke:#777;stroke-width:1.5;stroke-dasharray:6 4}";
  for (std::size_t i = 0; i < COLOUR_COUNT; ++i) {
    const std::string name = series_class(i);
    const std::string_view colour = SERIES_COLOURS[i];
    css.append(".").append(name).append("{stroke:").append(colour).append(";stroke-width:2}");
    // The fill is set for circles alone; on a polyline it would override the fill:none above and
    // fill in the area under the curve.
    css.append("circle.").append(name).append("{fill:").append(colour).append("}");
    // Two classes outrank the single-class rule above, so stroke:none wins and a band has no
    // outline; the opacity lets the grid show through.
    css.append(".band.").append(name).append("{fill:").append(colour).append(";fill-opacity:0.35;stroke:none}");
  }
  return css;
}

}  // namespace talmo::plot
