// import talmo: the exact weights and the filter from Python.
#include <pybind11/pybind11.h>

#include "calls.h"

namespace py = pybind11;

// Each docstring begins with the call's signature in the form that
// inspect.signature and help() read.
PYBIND11_MODULE(talmo, m) {
  py::options options;
  options.disable_function_signatures();
  m.doc() =
      "Exact least-squares weights for equally spaced samples, and the filter they make.\n\n"
      "weights and integral_weights give the weights of one request, each computed in\n"
      "exact rational arithmetic and rounded once to a double. savgol_coeffs and\n"
      "savgol_filter take the arguments of the common routines of those names and give\n"
      "their results from the exact weights.";
  m.attr("__version__") = TALMO_VERSION;

  m.def("weights", &talmo::python::weights, py::arg("np"), py::arg("ni"), py::arg("nd"),
        py::arg("ns") = py::none(), py::kw_only(), py::arg("degree") = py::none(),
        py::arg("spacing") = 1.0, py::arg("exact") = false,
        "weights(np, ni, nd, ns=None, *, degree=None, spacing=1.0, exact=False)\n--\n\n"
        "The np weights w whose sum with samples y[0..np-1], taken at x = 1, 2, ..., np,\n"
        "gives the least-squares polynomial's value (nd=0), its nd-th derivative (nd >= 1)\n"
        "or its integral from 1 to ni divided by max(1, ni - 1) (nd=-1), at x = ni.\n\n"
        "np: 2 to 1001. ni: any number, an int, a float (its exact value), a Fraction or a\n"
        "string such as '21/2' or '0.1' (exactly one tenth); inside 1..np interpolates,\n"
        "outside extrapolates. The degree of the polynomial is np - 1 - ns, or give degree.\n"
        "spacing: the samples' spacing h > 0; a derivative is divided by h**nd, an integral\n"
        "multiplied by h.\n\n"
        "Returns a NumPy array of float64, each weight correctly rounded; with exact=True a\n"
        "list of fractions.Fraction.");

  m.def("integral_weights", &talmo::python::integral_weights, py::arg("np"), py::arg("a"),
        py::arg("b"), py::arg("ns") = py::none(), py::kw_only(), py::arg("degree") = py::none(),
        py::arg("spacing") = 1.0, py::arg("mean") = false, py::arg("exact") = false,
        "integral_weights(np, a, b, ns=None, *, degree=None, spacing=1.0, mean=False, "
        "exact=False)\n--\n\n"
        "The np weights whose sum with samples y[0..np-1], taken at x = 1, 2, ..., np, gives\n"
        "the integral of the least-squares polynomial from x = a to x = b (b < a integrates\n"
        "backwards), or with mean=True its mean over [a, b]. The other arguments are those\n"
        "of weights().");

  m.def("savgol_coeffs", &talmo::python::savgol_coeffs, py::arg("window_length"),
        py::arg("polyorder"), py::arg("deriv") = 0, py::arg("delta") = 1.0,
        py::arg("pos") = py::none(), py::arg("use") = "conv",
        "savgol_coeffs(window_length, polyorder, deriv=0, delta=1.0, pos=None, use='conv')\n"
        "--\n\n"
        "The weights of a least-squares filter of window_length samples (2 to 1001) and\n"
        "polynomial degree polyorder, for its deriv-th derivative (samples delta apart) at\n"
        "pos (counted from 0; by default the middle of the window, half-way between the two\n"
        "middle samples of an even one). use='conv' orders them for convolution, last\n"
        "sample first; use='dot' in the order of the samples.\n\n"
        "Each weight is the exact weight correctly rounded to a float64.");

  m.def("savgol_filter", &talmo::python::savgol_filter, py::arg("x"), py::arg("window_length"),
        py::arg("polyorder"), py::arg("deriv") = 0, py::arg("delta") = 1.0, py::arg("axis") = -1,
        py::arg("mode") = "interp", py::arg("cval") = 0.0,
        "savgol_filter(x, window_length, polyorder, deriv=0, delta=1.0, axis=-1, "
        "mode='interp', cval=0.0)\n--\n\n"
        "x smoothed (deriv=0) or differentiated along axis by the least-squares polynomial\n"
        "of degree polyorder through each window of window_length samples.\n\n"
        "mode says how the windows at the ends are filled: 'interp' fits the first and the\n"
        "last window and evaluates their polynomials at the edge samples; 'mirror' (d c b |\n"
        "a b c d | c b a), 'nearest' (a a | a b c d | d d), 'wrap' (c d | a b c d | a b) and\n"
        "'constant' (cval) extend the samples.\n\n"
        "The result has x's shape, float32 for float32 samples and float64 otherwise. x is\n"
        "read where it lies when it is an array of float64, and the GIL is released while the\n"
        "weights are computed and applied.");
}
