// A picture as data: its title, the two charts and the figures under them,
// for either renderer to draw.
#pragma once

#include <string>
#include <vector>

#include "chart.h"
#include "plot/plot.h"

namespace talmo::plot {

// How much a renderer can show.
struct Room {
  int samples = 512;  // response intervals from 0 to the Nyquist frequency
  int weight_ticks_x = 8;
  int weight_ticks_y = 5;
  int response_ticks_x = 6;
  int response_ticks_y = 6;
  bool unicode = true;  // π in the texts; else plain ASCII
  bool tight = false;   // value axes end at the values, else at round ticks beyond them
  bool legend_figures = true;  // each compared window's noise gain and -3 dB frequency in its name
};

// The first window's weights as stems.
Chart weights_chart(const Picture& picture, const Room& room);
// |H(f)| of every window, and the ideal response of the first.
Chart response_chart(const Picture& picture, const Room& room);
// The first window's figures, one item each: sum, noise gain, the -3 dB
// frequency of a smoother, the exact degree and the leading error.
std::vector<std::string> figures(const Picture& picture);

}  // namespace talmo::plot
