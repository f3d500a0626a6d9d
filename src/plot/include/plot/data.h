// Columns of a data file drawn as one chart, for an SVG image: some as
// lines, some as dots, and a band of plus and minus a column about the
// first line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace talmo::plot {

struct DataColumn {
  std::string name;  // the legend's, and the axis title's for the abscissae
  std::vector<double> values;  // NaN where a line has none
};

struct DataPicture {
  std::string title;
  DataColumn x;
  std::vector<DataColumn> lines;
  std::vector<DataColumn> dots;
  // Half-widths about the first line: the band from line - band to line + band.
  std::optional<DataColumn> band;
};

// A standalone SVG document.
std::string data_svg_document(const DataPicture& picture);

}  // namespace talmo::plot
