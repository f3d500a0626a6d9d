// talmo._talmo: the calls that the talmo package gives its users, which
// name their arguments, give their defaults and say what they do.
#include <pybind11/pybind11.h>

#include "calls.h"

namespace py = pybind11;

// pybind11 pairs the py::arg names with the C++ parameters by position, so a name out of order
// would hand a keyword's value to another parameter. Apart from origin and length of
// savgol_filter, every argument must be given in each call.
PYBIND11_MODULE(_talmo, m) {
  m.doc() = "The exact weights and the filter, for the talmo package.";
  m.attr("__version__") = TALMO_VERSION;

  m.def("weights", &talmo::python::weights, py::arg("np"), py::arg("ni"), py::arg("nd"),
        py::arg("ns"), py::arg("degree"), py::arg("spacing"), py::arg("at"), py::arg("sigma"),
        py::arg("exact"));
  m.def("integral_weights", &talmo::python::integral_weights, py::arg("np"), py::arg("a"),
        py::arg("b"), py::arg("ns"), py::arg("degree"), py::arg("spacing"), py::arg("mean"),
        py::arg("exact"));
  // pos counts samples from 0, and None takes the middle: 2 for a window of 5, 1.5 for one of 4.
  // With use='conv' the weights come back last sample first.
  m.def("savgol_coeffs", &talmo::python::savgol_coeffs, py::arg("window_length"),
        py::arg("polyorder"), py::arg("deriv"), py::arg("delta"), py::arg("pos"), py::arg("use"));
  // With origin 0 and length None each line is filtered as a whole series; other values place it
  // inside a longer one.
  m.def("savgol_filter", &talmo::python::savgol_filter, py::arg("x"), py::arg("window_length"),
        py::arg("polyorder"), py::arg("deriv"), py::arg("delta"), py::arg("axis"), py::arg("mode"),
        py::arg("cval"), py::arg("method"), py::arg("threads"), py::arg("origin") = 0,
        py::arg("length") = py::none());
  // Returns the checked (length, degree, nd, negated), where nd stops at degree + 1: polyorder 2
  // with deriv 5 gives nd 3.
  m.def("savgol_window", &talmo::python::savgol_window, py::arg("window_length"),
        py::arg("polyorder"), py::arg("deriv"), py::arg("delta"));
  m.def("savgol_gappy", &talmo::python::savgol_gappy, py::arg("rows"), py::arg("window_length"),
        py::arg("polyorder"), py::arg("deriv"), py::arg("delta"), py::arg("method"),
        py::arg("min_points"), py::arg("keep_gaps"), py::arg("threads"));
  m.def("savgol_reach", &talmo::python::savgol_reach, py::arg("window_length"),
        py::arg("polyorder"), py::arg("deriv"), py::arg("delta"), py::arg("mode"), py::arg("cval"),
        py::arg("method"));
  m.def("choose", &talmo::python::choose, py::arg("rows"), py::arg("windows"), py::arg("degrees"),
        py::arg("criterion"), py::arg("deriv"));
  m.def("uneven_filter", &talmo::python::uneven_filter, py::arg("y"), py::arg("t"),
        py::arg("window_length"), py::arg("span"), py::arg("polyorder"), py::arg("deriv"),
        py::arg("sigma"), py::arg("min_points"), py::arg("keep_gaps"), py::arg("return_std"));
  // window_length, degree and nd are plain C++ ints here, so None for one of them is a TypeError
  // from pybind11 before the function runs.
  m.def("uneven_rows", &talmo::python::uneven_rows, py::arg("x"), py::arg("t"), py::arg("sigma"),
        py::arg("window_length"), py::arg("degree"), py::arg("nd"), py::arg("min_points"),
        py::arg("keep_gaps"), py::arg("return_std"), py::arg("threads"));
}
