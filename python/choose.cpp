// talmo._talmo.choose: the library's choice of a window and a degree, over
// every series of an array (one series a row), their scores pooled.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "arguments.h"
#include "calls.h"
#include "talmo/filter.hpp"

namespace talmo::python {
namespace {

talmo_criterion criterion_of(py::handle criterion) {
  const std::string name = text(criterion, "criterion");
  if (name == "loo") return TALMO_CRITERION_LOO;
  if (name == "gcv") return TALMO_CRITERION_GCV;
  refuse("criterion must be 'loo' or 'gcv', not " + shown(criterion));
}

std::vector<int> grid_of(py::handle values, const char* name) {
  std::vector<int> grid;
  // The library says which value is out of its range.
  for (const py::handle v : values) {
    grid.push_back(
        whole_in(v, name, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  }
  return grid;
}

// The scores of every row pooled as those of one series of all their
// samples: each row's sums of squares and traces added up.
struct Pooled {
  // Indexed by pair, the window counting slowest: window index times the number of degrees, plus
  // the degree index. Until finish() runs, once and after the last add(), loo holds a sum of
  // squares and sigma the residual sum of squares, not the values they are named for.
  std::vector<double> loo, gcv, trace, sigma;
  double samples = 0;

  explicit Pooled(std::size_t pairs)
      : loo(pairs, 0), gcv(pairs, 0), trace(pairs, 0), sigma(pairs, 0) {}

  void add(const filter::Choice& row, std::size_t n) {
    for (std::size_t i = 0; i < row.scores.size(); ++i) {
      const talmo_choice_score& s = row.scores[i];
      // A row's loo is a mean over its n samples; times n it can be added up. Rows of 10 samples
      // with 0.5 and 0.3 give 5 + 3 = 8, and finish() makes that 8 / 20 = 0.4.
      loo[i] += s.loo * static_cast<double>(n);
      trace[i] += s.trace;
      sigma[i] += s.sigma * s.sigma * (static_cast<double>(n) - s.trace);  // the RSS
    }
    samples += static_cast<double>(n);
  }

  void finish() {
    for (std::size_t i = 0; i < loo.size(); ++i) {
      // Read before sigma[i] is overwritten below. With rss 24, 10 samples and trace 4, gcv is 2.4
      // / 0.36, about 6.67, and sigma is sqrt(24 / 6) = 2.
      const double rss = sigma[i];
      loo[i] /= samples;
      gcv[i] = rss / samples / ((1 - trace[i] / samples) * (1 - trace[i] / samples));
      sigma[i] = std::sqrt(rss / (samples - trace[i]));
    }
  }
};

py::array_t<double> table(const std::vector<double>& values, std::size_t windows,
                          std::size_t degrees) {
  py::array_t<double> out({static_cast<py::ssize_t>(windows), static_cast<py::ssize_t>(degrees)});
  std::copy(values.begin(), values.end(), out.mutable_data());
  return out;
}

}  // namespace

py::dict choose(py::handle rows, py::handle windows, py::handle degrees, py::handle criterion,
                py::handle deriv) {
  // ensure() gives a null array instead of throwing when the conversion fails. C order puts each
  // row's n samples side by side, so a pointer to the first one is enough to reach them in the
  // loop below.
  const auto y = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(rows);
  if (!y || y.ndim() != 2) refuse("y must be an array of numbers");
  if (y.shape(0) == 0) refuse("y holds no series");
  const auto n = static_cast<std::size_t>(y.shape(1));
  const long order = whole(deriv, "deriv");
  if (order < 0) refuse("deriv must be 0 or more, not " + shown(deriv));
  // Cut down before the narrowing to int, so a huge deriv cannot wrap; the check of the degrees
  // below still compares with the uncut order.
  const int lowest = static_cast<int>(std::min<long>(order, filter::CHOICE_LAST_DEGREE));
  const std::vector<int> w =
      windows.is_none() ? filter::default_windows(n) : grid_of(windows, "windows");
  const std::vector<int> d =
      degrees.is_none() ? filter::default_degrees(lowest) : grid_of(degrees, "degrees");
  if (windows.is_none() && w.empty()) {
    refuse("y has " + std::to_string(n) +
           " samples along axis, too few for the default windows (from " +
           std::to_string(filter::CHOICE_FIRST_WINDOW) + " to half the samples): give windows");
  }
  for (const int degree : d) {
    if (degree < order)
      refuse("degrees must be at least deriv = " + std::to_string(order) + ", not " +
             std::to_string(degree));
  }
  const talmo_criterion by = criterion_of(criterion);
  Pooled pooled(w.size() * d.size());
  std::string error;
  std::size_t best = 0;  // the first series' own, where the pooled scores start from
  {
    // No Python exception may be raised while the GIL is released, so a ChoiceError is kept as
    // plain text and refused once the lock is held again.
    const py::gil_scoped_release unlocked;
    try {
      for (py::ssize_t r = 0; r < y.shape(0); ++r) {
        const filter::Choice row = filter::choose(y.data(r, 0), n, 1, w, d, by);
        if (r == 0) best = row.best;
        pooled.add(row, n);
      }
    } catch (const filter::ChoiceError& e) {
      error = e.what();
    }
  }
  if (!error.empty()) refuse(error);
  pooled.finish();
  const std::vector<double>& scores = by == TALMO_CRITERION_GCV ? pooled.gcv : pooled.loo;
  // The lowest score; of equal ones, as the library takes them, the smaller
  // window, then the smaller degree.
  const auto key = [&](std::size_t i) {
    // Undoes the pair index: with 3 degrees, i = 7 is window 7 / 3 = 2 and degree 7 % 3 = 1, both
    // counted from 0.
    return std::tuple(scores[i], w[i / d.size()], d[i % d.size()]);
  };
  for (std::size_t i = 0; i < scores.size(); ++i) {
    // A NaN score is passed over, since comparisons with it are false and could not order the
    // tuples.
    if (!std::isnan(scores[i]) && key(i) < key(best)) best = i;
  }
  py::dict out;
  out["window"] = w[best / d.size()];
  out["degree"] = d[best % d.size()];
  out["score"] = scores[best];
  out["noise"] = pooled.sigma[best];
  // Summed over all rows, this is the same divisor that the pooled sigma was formed with.
  out["dof"] = pooled.samples - pooled.trace[best];
  // Given no base object, pybind11 copies the data, so the arrays may outlive w and d.
  out["windows"] = py::array_t<int>(static_cast<py::ssize_t>(w.size()), w.data());
  out["degrees"] = py::array_t<int>(static_cast<py::ssize_t>(d.size()), d.data());
  out["loo"] = table(pooled.loo, w.size(), d.size());
  out["gcv"] = table(pooled.gcv, w.size(), d.size());
  out["trace"] = table(pooled.trace, w.size(), d.size());
  out["sigma"] = table(pooled.sigma, w.size(), d.size());
  return out;
}

}  // namespace talmo::python
