// A chart drawn into an SVG document: frame, grid, ticks with their labels,
// axis titles, the series and a legend of the named ones.
#pragma once

#include <string>
#include <string_view>

#include "chart.h"
#include "svg.h"

namespace talmo::plot {

// The plot area, in the document's pixels.
struct Frame {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};

// The chart in one group with this id, its legend of the named series
// under it; its k-th series (from 1), when a Line, is the polyline with the
// id "<id>-k". Returns the baseline of the last text under the frame.
double draw_chart(Svg& svg, const Chart& chart, const Frame& frame, std::string_view id);

// The style sheet of the drawn charts.
std::string chart_style();

// A standalone SVG document of one chart in a page 760 pixels wide, under
// its title and over its legend.
std::string chart_document(const Chart& chart, std::string_view id);

}  // namespace talmo::plot
