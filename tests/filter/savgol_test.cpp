// Agreement with the common Python routine, scipy.signal.savgol_filter,
// wherever its own outputs are right: its outputs are stored in
// savgol_expected.txt (written by savgol_expected.py, which keeps only the
// cases where scipy is within 5e-13 of the exact result).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "filter/edge_modes.h"
#include "talmo/filter.hpp"

namespace talmo::filter {
namespace {

std::vector<double> numbers(std::istream& in) {
  std::vector<double> v;
  double d;
  while (in >> d) v.push_back(d);
  return v;
}

talmo_edges edges_named(const std::string& mode) {
  const EdgeMode* found = edge_mode_python_named(mode);
  if (found == nullptr) throw std::invalid_argument("no mode " + mode);
  return found->edges;
}

TEST(Savgol, AgreesToOneInATrillionOfTheDataScale) {
  std::ifstream file(TALMO_SOURCE_DIR "/tests/filter/savgol_expected.txt");
  ASSERT_TRUE(file) << "savgol_expected.txt";
  std::map<std::string, std::vector<double>> series;
  std::string line;
  int cases = 0;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "series") {
      std::string name;
      std::size_t n;
      in >> name >> n;
      series[name] = numbers(in);
      ASSERT_EQ(series[name].size(), n) << line;
    } else if (kind == "case") {
      std::string name, mode, colon;
      int window, degree, deriv;
      double delta, cval;
      in >> name >> window >> degree >> deriv >> delta >> mode >> cval >> colon;
      const std::vector<double> expected = numbers(in);
      const std::vector<double>& x = series.at(name);
      ASSERT_EQ(expected.size(), x.size()) << line;
      // scipy's even window is taken half-way between its middle samples.
      const double position = window % 2 == 0 ? window / 2 + 0.5 : 0;
      const Filter filter(
          {window, degree, deriv, delta, position, edges_named(mode), cval, TALMO_METHOD_AUTO});
      std::vector<double> y(x.size());
      filter.apply(x.data(), x.size(), 1, y.data(), 1);
      double scale = 0;
      for (const double v : x) scale = std::max(scale, std::abs(v));
      for (std::size_t i = 0; i < y.size(); ++i) {
        EXPECT_NEAR(y[i], expected[i], 1e-12 * scale)
            << name << " window " << window << " degree " << degree << " deriv " << deriv << " "
            << mode << ", sample " << i;
      }
      ++cases;
    }
  }
  EXPECT_GT(cases, 0);
}

}  // namespace
}  // namespace talmo::filter
