// The picture of a choice of window and degree: each degree's score against
// the window, the chosen pair marked, for a terminal or as SVG.
#pragma once

#include <string>
#include <vector>

#include "plot/plot.h"

namespace talmo::plot {

struct ScoreCurve {
  int degree = 0;
  std::vector<double> windows;  // ascending
  std::vector<double> scores;   // of each window
};

struct ChoicePicture {
  std::string title;  // such as "leave-one-out score of 1000 samples"
  std::string score;  // the y axis's name
  std::vector<ScoreCurve> curves;
  int window = 0;  // the chosen pair
  int degree = 0;
  double best = 0;  // its score
};

// The lines of text, each ending in a line feed.
std::string choice_terminal_text(const ChoicePicture& picture, const TextOptions& options);

// A standalone SVG document.
std::string choice_svg_document(const ChoicePicture& picture);

}  // namespace talmo::plot
