// talmo.savgol_coeffs and talmo.savgol_filter: the arguments, defaults,
// orientation and modes of the common routines of those names, the weights
// from the exact engine and the filtering from the filter library.
#include <pybind11/numpy.h>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <optional>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "arguments.h"
#include "calls.h"
#include "lines.h"
#include "filter/edge_modes.h"
#include "recent.h"
#include "rows.h"
#include "waited.h"
#include "talmo/exact.hpp"
#include "talmo/filter.hpp"

namespace talmo::python {
namespace {

// What both calls take of the window.
struct Window {
  int length = 0;
  int degree = 0;
  // deriv, or degree + 1 for any deriv above the degree: the weights are
  // zero either way, and the library's orders stop at 1000.
  int nd = 0;
  // The samples' spacing, > 0; 1 where the weights do not depend on it.
  double delta = 1;
  // A negative delta runs the abscissa backwards: an odd derivative
  // changes its sign.
  bool negated = false;

  // A window of one sample is the sample itself, its polynomial of degree
  // 0 going through it, or a derivative of 0; the library's windows have
  // two samples or more.
  bool single() const { return length == 1; }
  double single_weight() const { return nd == 0 ? 1 : 0; }
};

// Whether the weights of a window take too little time to be worth a
// thread that lets a signal interrupt the wait (a few microseconds).
bool quick(const Window& w) { return w.length * (w.degree + 1) <= 4096; }

int clamped(long n) { return static_cast<int>(std::clamp<long>(n, INT_MIN, INT_MAX)); }

Window window_of(py::handle window_length, py::handle polyorder, py::handle deriv,
                 py::handle delta) {
  Window w;
  const long length = whole_valued(window_length, "window_length");
  if (length < 1) refuse("window_length must be at least 1, not " + shown(window_length));
  w.length = clamped(length);
  const long degree = whole(polyorder, "polyorder");
  if (degree >= length) {
    refuse("polyorder must be less than window_length = " + shown(window_length) + ", not " +
           shown(polyorder));
  }
  if (degree < 0) refuse("polyorder must be 0 or more, not " + shown(polyorder));
  w.degree = clamped(degree);
  const long order = whole(deriv, "deriv");
  if (order < 0) refuse("deriv must be 0 or more, not " + shown(deriv));
  w.nd = order > degree ? w.degree + 1 : static_cast<int>(order);
  const double spacing = real(delta, "delta");
  if (!std::isfinite(spacing)) refuse("delta must be finite, not " + shown(delta));
  if (w.nd == 0 || w.nd > w.degree) return w;
  if (spacing == 0) {
    PyErr_SetString(PyExc_ZeroDivisionError,
                    ("delta must not be 0 for a derivative (deriv=" + shown(deriv) + ")").c_str());
    throw py::error_already_set();
  }
  w.delta = std::abs(spacing);
  w.negated = spacing < 0 && w.nd % 2 == 1;
  return w;
}

// The engine's request of the window's weights at x; refused, with the
// names of the calls' arguments, where the engine would refuse it.
exact::Request request_of(const Window& w, const mpq_class& x, py::handle window_length) {
  exact::Request r;
  r.np = w.length;
  r.degree = w.degree;
  r.nd = w.nd;
  r.spacing = w.delta;  // exactly
  r.x = x;
  using Value = exact::Refusal::Value;
  const std::optional<exact::Refusal> why = exact::refusal(r);
  if (!why) return r;
  if (why->value == Value::np) {
    // Below the engine's lowest is a window of one sample, or refused before.
    refuse("window_length must be at most " + std::to_string(why->highest) + ", not " +
           shown(window_length));
  }
  if (why->value == Value::degree) {
    refuse("polyorder must be at most " + std::to_string(why->highest) + " for window_length = " +
           shown(window_length) + ", not " + std::to_string(w.degree) +
           ": a higher one takes more work than a call may take");
  }
  check_lengths(r, {{Value::x, "pos"}, {Value::spacing, "delta"}},
                "polyorder " + std::to_string(w.degree) + " and deriv " + std::to_string(w.nd));
  refuse(why->sentence);
}

// Where the weights are taken, in the engine's sample numbers (1 to the
// window's length): pos counts from 0, and by default is the middle of the
// window, half-way between the two middle samples of an even one.
mpq_class place_of(py::handle pos, const Window& w) {
  if (pos.is_none()) return {w.length + 1, 2};
  const mpq_class p = rational(pos, "pos");
  if (p < 0 || p >= w.length) {
    refuse("pos must be at least 0 and less than window_length = " + std::to_string(w.length) +
           ", not " + shown(pos));
  }
  return p + 1;
}

talmo_edges edges_of(py::handle mode) {
  const talmo::filter::EdgeMode* found = talmo::filter::edge_mode_python_named(text(mode, "mode"));
  if (found == nullptr) {
    std::string names;
    for (const talmo::filter::EdgeMode& m : talmo::filter::EDGE_MODES) {
      if (!names.empty()) names += &m == &talmo::filter::EDGE_MODES.back() ? " or " : ", ";
      names.append("'").append(m.python_name()).append("'");
    }
    refuse("mode must be " + names + ", not " + shown(mode));
  }
  return found->edges;
}

talmo_method method_of(py::handle method) {
  const std::string name = text(method, "method");
  if (name == "auto") return TALMO_METHOD_AUTO;
  if (name == "direct") return TALMO_METHOD_DIRECT;
  if (name == "fft") return TALMO_METHOD_FFT;
  refuse("method must be 'auto', 'direct' or 'fft', not " + shown(method));
}


bool conv_of(py::handle use) {
  const std::string name = text(use, "use");
  if (name != "conv" && name != "dot") refuse("use must be 'conv' or 'dot', not " + shown(use));
  return name == "conv";
}

// The samples as an array; those of a type that the filter's lines cannot
// read (float16, long double, another byte order, objects) as float64.
py::array samples_of(py::handle x) {
  const py::module_ numpy = py::module_::import("numpy");
  try {
    py::array a = numpy.attr("asarray")(x);
    if (reader_of(a.dtype()) == nullptr) a = a.attr("astype")(numpy.attr("float64"));
    return a;
  } catch (const py::error_already_set& e) {
    if (!e.matches(PyExc_ValueError) && !e.matches(PyExc_TypeError)) throw;
    refuse("x must be an array of numbers: " + static_cast<std::string>(py::str(e.value())));
  }
}

// The axis counted from 0; numpy's AxisError (a ValueError and an
// IndexError) when the array has no such axis.
int axis_of(py::handle axis, int ndim) {
  const long a = whole(axis, "axis");
  if (a < -ndim || a >= ndim) {
    const py::module_ numpy = py::module_::import("numpy");
    const py::object error =
        py::hasattr(numpy, "exceptions") && py::hasattr(numpy.attr("exceptions"), "AxisError")
            ? numpy.attr("exceptions").attr("AxisError")
            : numpy.attr("AxisError");
    PyErr_SetObject(error.ptr(), error(a, ndim).ptr());
    throw py::error_already_set();
  }
  return static_cast<int>(a < 0 ? a + ndim : a);
}

// The filter of a design: one kept from a recent call, or one made now.
std::shared_ptr<const filter::Filter> filter_of(const filter::Design& design) {
  static RecentFilters recent;
  if (std::shared_ptr<const filter::Filter> found = recent.find(design)) return found;
  struct Made {
    std::shared_ptr<const filter::Filter> filter;
    std::string error;
  };
  Made made = waited([design] {
    try {
      return Made{std::make_shared<const filter::Filter>(design), ""};
    } catch (const std::invalid_argument& e) {
      return Made{nullptr, e.what()};
    }
  });
  if (!made.filter) refuse(made.error);
  recent.keep(design, made.filter);
  return made.filter;
}

// The result of a window of one sample: x itself, or zeros for a derivative.
py::object single_sample_filter(const py::array& x, const Window& w) {
  const py::module_ numpy = py::module_::import("numpy");
  const bool single = py::isinstance<py::array_t<float>>(x);
  const py::object copy = numpy.attr("array")(x, numpy.attr(single ? "float32" : "float64"));
  return w.single_weight() == 1 ? copy : numpy.attr("zeros_like")(copy);
}

}  // namespace

py::object savgol_coeffs(py::handle window_length, py::handle polyorder, py::handle deriv,
                         py::handle delta, py::handle pos, py::handle use) {
  const Window w = window_of(window_length, polyorder, deriv, delta);
  const mpq_class x = place_of(pos, w);
  const bool conv = conv_of(use);
  if (w.single()) return py::array_t<double>(1, std::array{w.single_weight()}.data());
  const exact::Request r = request_of(w, x, window_length);
  exact::Result result;
  if (quick(w)) {
    const py::gil_scoped_release unlocked;
    result = exact::weights(r);
  } else {
    result = waited([r] { return exact::weights(r); });
  }
  if (!result.weights) refuse(result.error);
  std::vector<double>& values = result.weights->values;
  warn_if_overflowed(values);
  // Convolution applies the weights last sample first.
  if (conv) std::reverse(values.begin(), values.end());
  if (w.negated) std::transform(values.begin(), values.end(), values.begin(), std::negate<>());
  return py::array_t<double>(static_cast<py::ssize_t>(values.size()), values.data());
}

namespace {

// The filter of a window of more than one sample.
std::shared_ptr<const filter::Filter> savgol_filter_of(const Window& w, talmo_edges edges,
                                                       double filling, talmo_method summing,
                                                       py::handle window_length) {
  request_of(w, place_of(py::none(), w), window_length);
  // An even window is taken half-way between its two middle samples.
  const double position = w.length % 2 == 0 ? w.length / 2.0 + 0.5 : 0;
  return filter_of({w.length, w.degree, w.nd, w.delta, position, edges, filling, summing});
}

}  // namespace

std::size_t cores_of(py::handle threads) {
  // None: TALMO_THREADS or every CPU.
  return talmo_filter_threads(threads.is_none() ? 0 : whole_in(threads, "threads", 1, INT_MAX));
}

py::tuple savgol_window(py::handle window_length, py::handle polyorder, py::handle deriv,
                        py::handle delta) {
  const Window w = window_of(window_length, polyorder, deriv, delta);
  if (!w.single()) request_of(w, place_of(py::none(), w), window_length);
  return py::make_tuple(w.length, w.degree, w.nd, w.negated);
}

py::object savgol_gappy(const py::array_t<double, py::array::c_style>& rows,
                        py::handle window_length, py::handle polyorder, py::handle deriv,
                        py::handle delta, py::handle method, py::handle min_points,
                        bool keep_gaps, py::handle threads) {
  const Window w = window_of(window_length, polyorder, deriv, delta);
  const std::shared_ptr<const filter::Filter> filter =
      savgol_filter_of(w, TALMO_EDGES_FIT, 0, method_of(method), window_length);
  const auto least = static_cast<std::size_t>(whole_in(min_points, "min_points", 0, INT_MAX));
  const std::size_t cores = cores_of(threads);
  if (rows.ndim() != 2) refuse("savgol_gappy takes rows of samples");
  const auto n = static_cast<std::size_t>(rows.shape(1));
  py::array_t<double> out({rows.shape(0), rows.shape(1)});
  const double* xs = rows.data();
  double* ys = out.mutable_data();
  {
    const py::gil_scoped_release unlocked;
    each_row(static_cast<std::size_t>(rows.shape(0)), cores, [&](std::size_t r, int within) {
      filter->apply_gappy(xs + r * n, n, 1, ys + r * n, 1, least, keep_gaps, within);
    });
  }
  if (w.negated) py::module_::import("numpy").attr("negative")(out, py::arg("out") = out);
  return out;
}

std::size_t savgol_reach(py::handle window_length, py::handle polyorder, py::handle deriv,
                         py::handle delta, py::handle mode, py::handle cval, py::handle method) {
  const Window w = window_of(window_length, polyorder, deriv, delta);
  if (w.single()) return 0;
  return savgol_filter_of(w, edges_of(mode), real(cval, "cval"), method_of(method), window_length)
      ->reach();
}

py::object savgol_filter(py::handle x, py::handle window_length, py::handle polyorder,
                         py::handle deriv, py::handle delta, py::handle axis, py::handle mode,
                         py::handle cval, py::handle method, py::handle threads,
                         std::ptrdiff_t origin, py::handle length) {
  const talmo_edges edges = edges_of(mode);
  const talmo_method summing = method_of(method);
  const std::size_t cores = cores_of(threads);
  py::array samples = samples_of(x);
  const Window w = window_of(window_length, polyorder, deriv, delta);
  const int along = axis_of(axis, static_cast<int>(samples.ndim()));
  const double filling = real(cval, "cval");
  const auto n = samples.shape(along);
  if (edges == TALMO_EDGES_FIT && n < w.length) {
    refuse("window_length must be less than or equal to the length of x along axis " +
           std::to_string(along) + " (" + std::to_string(n) + ") with mode 'interp', not " +
           shown(window_length));
  }
  if (w.single()) return single_sample_filter(samples, w);
  const std::shared_ptr<const filter::Filter> filter =
      savgol_filter_of(w, edges, filling, summing, window_length);

  const py::module_ numpy = py::module_::import("numpy");
  const bool single = py::isinstance<py::array_t<float>>(samples);
  std::vector<py::ssize_t> shape(samples.shape(), samples.shape() + samples.ndim());
  py::array out = single ? py::array(py::array_t<float>(shape)) : py::array(py::array_t<double>(shape));
  Lines lines = lines_of(samples, out, along);
  lines.origin = origin;
  if (!length.is_none()) lines.length = length.cast<std::size_t>();
  bool done = false;
  {
    const py::gil_scoped_release unlocked;
    done = filter_lines(*filter, edges == TALMO_EDGES_WRAP, lines, cores);
  }
  if (!done) throw py::error_already_set();
  if (w.negated) numpy.attr("negative")(out, py::arg("out") = out);
  return out;
}

}  // namespace talmo::python
