#include <string>
#include <vector>

#include "picture.h"
#include "plot/plot.h"
#include "svg.h"
#include "svg_chart.h"
#include "text_chart.h"

namespace talmo::plot {
namespace {

constexpr double PAGE_WIDTH = 760;
constexpr double TITLE_BASELINE = 30;
constexpr Frame WEIGHTS_FRAME{80, 70, 640, 190};
constexpr Frame RESPONSE_FRAME{80, 340, 640, 260};
constexpr double FIGURES_GAP = 30;  // from the last line under the response chart
constexpr double LINE_HEIGHT = 18;
constexpr double BOTTOM_MARGIN = 12;
constexpr int FIGURE_COLUMNS = 96;  // characters of the 12 px face across the frame
constexpr int SAMPLES = 640;        // one a pixel across the frame

Room svg_room() {
  Room room;
  room.samples = SAMPLES;
  room.weight_ticks_x = 12;
  room.weight_ticks_y = 6;
  room.response_ticks_x = 11;
  room.response_ticks_y = 7;
  room.unicode = true;
  return room;
}

}  // namespace

std::string svg_document(const Picture& picture) {
  const Room room = svg_room();
  Svg svg;
  svg.style(chart_style());
  svg.element("rect", {{"class", "page"}, {"width", "100%"}, {"height", "100%"}});
  svg.text(PAGE_WIDTH / 2, TITLE_BASELINE, picture.title, "title");
  draw_chart(svg, weights_chart(picture, room), WEIGHTS_FRAME, "weights");
  double y = draw_chart(svg, response_chart(picture, room), RESPONSE_FRAME, "response") + FIGURES_GAP;
  for (const std::string& line : flowed(figures(picture), FIGURE_COLUMNS)) {
    // The items keep the blanks between them.
    svg.element("text", {{"class", "figures"}, {"x", Svg::number(WEIGHTS_FRAME.left)}, {"y", Svg::number(y)},
                         {"xml:space", "preserve"}},
                line);
    y += LINE_HEIGHT;
  }
  return svg.document(PAGE_WIDTH, y - LINE_HEIGHT + BOTTOM_MARGIN);
}

}  // namespace talmo::plot
