// The scores of a choice drawn as one chart: a line a degree, the chosen
// window a dotted line. The scores shown run from the best to a few times
// it, where the choice is made; a score above is drawn at the top.
#include "plot/choice.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "canvas.h"
#include "chart.h"
#include "svg_chart.h"
#include "text_chart.h"

namespace talmo::plot {
namespace {

// The highest score shown, as a multiple of the best.
constexpr double SHOWN_ABOVE_BEST = 2;
constexpr int MOST_TICKS = 8;

Chart chart_of(const ChoicePicture& p) {
  Chart chart;
  chart.title = p.title;
  // The windows' span: the chosen one's, widened by every curve's.
  std::pair<double, double> span(p.window, p.window);
  for (const ScoreCurve& c : p.curves) {
    if (c.windows.empty()) continue;
    span = {std::min(span.first, c.windows.front()), std::max(span.second, c.windows.back())};
  }
  chart.x = fixed_axis(span.first, span.second, MOST_TICKS, 1);
  chart.x.title = "window NP";
  chart.y = rounded_axis(p.best, SHOWN_ABOVE_BEST * p.best, MOST_TICKS);
  chart.y.title = p.score;
  for (const ScoreCurve& c : p.curves) {
    Series s{"degree " + std::to_string(c.degree), {}, Mark::Line, {}};
    for (std::size_t i = 0; i < c.windows.size(); ++i) {
      s.points.push_back({c.windows[i], std::min(c.scores[i], chart.y.high)});
    }
    chart.series.push_back(std::move(s));
  }
  chart.series.push_back(
      {"chosen: NP " + std::to_string(p.window) + ", degree " + std::to_string(p.degree),
       {{double(p.window), chart.y.low}, {double(p.window), chart.y.high}},
       Mark::Dotted, {}});
  return chart;
}


}  // namespace

std::string choice_terminal_text(const ChoicePicture& picture, const TextOptions& options) {
  const TextStyle style{options.braille ? Cells::Braille : Cells::Ascii, options.colour};
  std::string text;
  for (const std::string& line :
       chart_lines(chart_of(picture), options.columns, options.rows - 1, style)) {
    text += line + "\n";
  }
  return text;
}

std::string choice_svg_document(const ChoicePicture& picture) {
  return chart_document(chart_of(picture), "choice");
}

}  // namespace talmo::plot
