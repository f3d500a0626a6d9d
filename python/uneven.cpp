// talmo.uneven_filter: a series at any increasing abscissae, with gaps and
// standard deviations, through talmo_filter_uneven.
#include <pybind11/numpy.h>

#include <string>

#include "arguments.h"
#include "calls.h"
#include "talmo/filter.hpp"

namespace talmo::python {
namespace {

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;

Array one_dimensional(py::handle values, const char* name) {
  Array a = Array::ensure(values);
  if (!a || a.ndim() != 1) refuse(std::string(name) + " must be a one-dimensional array of numbers");
  return a;
}

}  // namespace

py::object uneven_filter(py::handle y, py::handle t, py::handle window_length, py::handle span,
                         py::handle polyorder, py::handle deriv, py::handle sigma,
                         py::handle min_points, bool keep_gaps, bool return_std) {
  const Array ys = one_dimensional(y, "y");
  const Array ts = one_dimensional(t, "t");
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
  talmo_uneven_design d{};
  if (!window_length.is_none()) d.np = whole_in(window_length, "window_length", 0, 1 << 20);
  if (!span.is_none()) d.span = real(span, "span");
  d.degree = whole_in(polyorder, "polyorder", 0, 1 << 20);
  d.nd = whole_in(deriv, "deriv", 0, 1 << 20);
  d.min_points = whole_in(min_points, "min_points", 0, 1 << 20);
  d.keep_gaps = keep_gaps ? 1 : 0;
  const auto n = static_cast<std::size_t>(ys.size());
  Array out(static_cast<py::ssize_t>(n));
  Array error(static_cast<py::ssize_t>(return_std ? n : 0));
  char message[256] = "";
  std::size_t unfit = 0;
  int status = 0;
  {
    const py::gil_scoped_release unlocked;
    status = talmo_filter_uneven(&d, ts.data(), ys.data(), sigma.is_none() ? nullptr : sigmas.data(),
                                 n, out.mutable_data(), return_std ? error.mutable_data() : nullptr,
                                 &unfit, nullptr, message, sizeof message);
  }
  if (status == TALMO_UNEVEN_NO_MEMORY) throw std::bad_alloc();
  if (status != TALMO_UNEVEN_OK) refuse(message);
  if (return_std) return py::make_tuple(out, error);
  return out;
}

}  // namespace talmo::python
