// The module's calls, as module.cpp binds them; their arguments come as
// Python objects so that each is converted and checked under its own name.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace talmo::python {

namespace py = pybind11;

// talmo.weights and talmo.integral_weights: the exact engine's weights of
// one request, as a NumPy array of doubles or, exact, a list of Fractions.
// at and sigma: None, or the abscissae and the standard deviations (fit
// weights 1/sigma²) of the samples.
py::object weights(py::handle np, py::handle ni, py::handle nd, py::handle ns, py::handle degree,
                   py::handle spacing, py::handle at, py::handle sigma, bool exact);
py::object integral_weights(py::handle np, py::handle a, py::handle b, py::handle ns,
                            py::handle degree, py::handle spacing, bool mean, bool exact);

// talmo.savgol_coeffs and talmo.savgol_filter, the arguments and results of
// the common routines of those names.
py::object savgol_coeffs(py::handle window_length, py::handle polyorder, py::handle deriv,
                         py::handle delta, py::handle pos, py::handle use);
py::object savgol_filter(py::handle x, py::handle window_length, py::handle polyorder,
                         py::handle deriv, py::handle delta, py::handle axis, py::handle mode,
                         py::handle cval, py::handle method, py::handle threads,
                         std::ptrdiff_t origin, py::handle length);
// With origin and length (None: x's own), x is a piece along axis of a
// longer array, from its sample origin on, as talmo_filter_apply_at says.
// The samples a piece of a longer series filtered with origin needs either
// side of its outputs, by which they are the whole series' (see
// talmo_filter_apply_at).
// The threads of savgol_filter's threads argument: None for TALMO_THREADS or
// every CPU.
std::size_t cores_of(py::handle threads);
// The window of savgol_filter's arguments, checked as savgol_filter checks
// them: (length, degree, nd, negated), nd being deriv or degree + 1 above the
// degree, negated whether a negative delta changes the sign of the outputs.
py::tuple savgol_window(py::handle window_length, py::handle polyorder, py::handle deriv,
                        py::handle delta);
// savgol_filter with nan_policy='omit' on evenly spaced rows (rows x n):
// each row through talmo_filter_gappy with fitted edges, the rows shared out
// between the threads.
py::object savgol_gappy(const py::array_t<double, py::array::c_style>& rows,
                        py::handle window_length, py::handle polyorder, py::handle deriv,
                        py::handle delta, py::handle method, py::handle min_points,
                        bool keep_gaps, py::handle threads);
std::size_t savgol_reach(py::handle window_length, py::handle polyorder, py::handle deriv,
                         py::handle delta, py::handle mode, py::handle cval, py::handle method);

// talmo.choose: the window and the degree that the rows of a 2-D array of
// doubles choose together, and the table of their scores.
py::dict choose(py::handle rows, py::handle windows, py::handle degrees, py::handle criterion,
                py::handle deriv);

// talmo.uneven_filter: the filter of a series at abscissae t, its NaN left
// out, weighted by 1/sigma² when sigma is given; with return_std, the
// outputs and their standard errors.
py::object uneven_filter(py::handle y, py::handle t, py::handle window_length, py::handle span,
                         py::handle polyorder, py::handle deriv, py::handle sigma,
                         py::handle min_points, bool keep_gaps, bool return_std);
// The same for each row of x (rows x n), at the n abscissae t, each sample
// with its own sigma (None, or of x's shape), the rows shared out between
// threads as savgol_filter takes them; the window of window_length samples.
py::object uneven_rows(const py::array_t<double, py::array::c_style>& x,
                       const py::array_t<double, py::array::c_style>& t, py::handle sigma,
                       int window_length, int degree, int nd, py::handle min_points,
                       bool keep_gaps, bool return_std, py::handle threads);

}  // namespace talmo::python
