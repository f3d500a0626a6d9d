// talmo.uneven_filter and the rows of savgol_filter's t=, nan_policy='omit'
// and sigma=: series at any increasing abscissae, with gaps and standard
// deviations, through talmo_filter_uneven.
#include <pybind11/numpy.h>

#include <cstddef>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "arguments.h"
#include "calls.h"
#include "rows.h"
#include "talmo/filter.hpp"

namespace talmo::python {
namespace {

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// ensure clears the Python error and gives a null array when the conversion fails, so both
// failures end in the one message that names the argument.
Array one_dimensional(py::handle values, const char* name) {
  Array a = Array::ensure(values);
  if (!a || a.ndim() != 1) refuse(std::string(name) + " must be a one-dimensional array of numbers");
  return a;
}

// The outcome of one call of talmo_filter_uneven.
struct Outcome {
  int status = TALMO_UNEVEN_OK;
  std::string message;
};

// Reports failure by value and touches no Python object, so it can run without the GIL and on the
// threads of each_row.
Outcome filtered(const talmo_uneven_design& d, const double* t, const double* y,
                 const double* sigma, std::size_t n, double* out, double* error, int threads) {
  char message[256] = "";
  std::size_t unfit = 0;
  Outcome o;
  o.status = talmo_filter_uneven_on(&d, t, y, sigma, n, out, error, &unfit, nullptr, message,
                                    sizeof message, threads);
  // Copied, since the buffer ends with this call.
  o.message = message;
  return o;
}

// Needs the GIL, as it ends in a Python exception: pybind11 turns bad_alloc into MemoryError, and
// any other status is refused with the library's message.
[[noreturn]] void raise(const Outcome& o) {
  if (o.status == TALMO_UNEVEN_NO_MEMORY) throw std::bad_alloc();
  refuse(o.message);
}

}  // namespace

py::object uneven_filter(py::handle y, py::handle t, py::handle window_length, py::handle span,
                         py::handle polyorder, py::handle deriv, py::handle sigma,
                         py::handle min_points, bool keep_gaps, bool return_std) {
  const Array ys = one_dimensional(y, "y");
  const Array ts = one_dimensional(t, "t");
  // The library gets a single n for all its arrays, so a shorter t would be read past its end.
  if (ts.size() != ys.size())
    refuse("t must have as many numbers as y, " + std::to_string(ys.size()) + ", not " +
           std::to_string(ts.size()));
  Array sigmas;
  if (!sigma.is_none()) {
    sigmas = one_dimensional(sigma, "sigma");
    if (sigmas.size() != ys.size())
      refuse("sigma must have as many numbers as y, " + std::to_string(ys.size()) + ", not " +
             std::to_string(sigmas.size()));
  }
  // Zeroed, so a window_length or span left as None reaches the library as 0.
  talmo_uneven_design d{};
  if (!window_length.is_none()) d.np = whole_in(window_length, "window_length", 0, 1 << 20);
  if (!span.is_none()) d.span = real(span, "span");
  d.degree = whole_in(polyorder, "polyorder", 0, 1 << 20);
  d.nd = whole_in(deriv, "deriv", 0, 1 << 20);
  d.min_points = whole_in(min_points, "min_points", 0, 1 << 20);
  d.keep_gaps = keep_gaps ? 1 : 0;
  const auto n = static_cast<std::size_t>(ys.size());
  Array out(static_cast<py::ssize_t>(n));
  // Empty unless return_std is set; the library then gets a null pointer in its place.
  Array error(static_cast<py::ssize_t>(return_std ? n : 0));
  // Declared outside the block so that the status outlives it and is raised with the GIL held
  // again.
  Outcome o;
  {
    const py::gil_scoped_release unlocked;
    o = filtered(d, ts.data(), ys.data(), sigma.is_none() ? nullptr : sigmas.data(), n,
                 out.mutable_data(), return_std ? error.mutable_data() : nullptr, 0);
  }
  if (o.status != TALMO_UNEVEN_OK) raise(o);
  if (return_std) return py::make_tuple(out, error);
  return out;
}

// Filters each row of x against the one t they share, with a row of sigma for each row of x if
// given. The rows are shared out by each_row, and each writes only its own stretch of the results.
py::object uneven_rows(const py::array_t<double, py::array::c_style>& x,
                       const py::array_t<double, py::array::c_style>& t, py::handle sigma,
                       int window_length, int degree, int nd, py::handle min_points,
                       bool keep_gaps, bool return_std, py::handle threads) {
  // The dimensions are tested first because shape(1) of a 1-D array throws an error of its own.
  if (x.ndim() != 2 || t.ndim() != 1 || t.shape(0) != x.shape(1))
    refuse("uneven_rows takes rows of samples and their abscissae");
  const auto rows = static_cast<std::size_t>(x.shape(0));
  const auto n = static_cast<std::size_t>(x.shape(1));
  py::array_t<double, py::array::c_style> sigmas;
  if (!sigma.is_none()) {
    sigmas = sigma.cast<py::array_t<double, py::array::c_style>>();
    if (sigmas.ndim() != 2 || sigmas.shape(0) != x.shape(0) || sigmas.shape(1) != x.shape(1))
      refuse("uneven_rows takes one sigma a sample");
  }
  talmo_uneven_design d{};
  d.np = window_length;
  d.degree = degree;
  d.nd = nd;
  d.min_points = whole_in(min_points, "min_points", 0, 1 << 20);
  d.keep_gaps = keep_gaps ? 1 : 0;
  const std::size_t cores = cores_of(threads);
  py::array_t<double> out({x.shape(0), x.shape(1)});
  // Without return_std it has 0 rows, and es below stays null.
  py::array_t<double> error(std::vector<py::ssize_t>{return_std ? x.shape(0) : 0, x.shape(1)});
  // The raw pointers are taken while the GIL is held, so the threads need only do arithmetic on
  // them.
  const double* xs = x.data();
  const double* ss = sigma.is_none() ? nullptr : sigmas.data();
  double* ys = out.mutable_data();
  double* es = return_std ? error.mutable_data() : nullptr;
  // A failure is told once the GIL is held again.
  struct Failed {
    Outcome outcome;
  };
  try {
    const py::gil_scoped_release unlocked;
    each_row(rows, cores, [&](std::size_t r, int within) {
      // Rows lie end to end, which c_style ensures for x and sigma: with n = 100, row 2 starts at
      // sample 200.
      const std::size_t at = r * n;
      Outcome o = filtered(d, t.data(), xs + at, ss ? ss + at : nullptr, n, ys + at,
                           es ? es + at : nullptr, within);
      // Thrown on a worker thread, caught there by each_row, which hands out no more rows, joins
      // its threads and rethrows on this one. If several rows fail, the one told is that of the
      // lowest-numbered thread, not necessarily the first row.
      if (o.status != TALMO_UNEVEN_OK) throw Failed{std::move(o)};
    });
  } catch (const Failed& f) {
    // Leaving the try block has already destroyed the release object, so the GIL is back before
    // the Python error is made.
    raise(f.outcome);
  }
  if (return_std) return py::make_tuple(out, error);
  return out;
}

}  // namespace talmo::python
