// talmo.weights and talmo.integral_weights: one request of the exact engine.
#include <pybind11/numpy.h>

#include <string>
#include <vector>

#include "arguments.h"
#include "calls.h"
#include "talmo/exact.hpp"

namespace talmo::python {
namespace {

int np_of(py::handle np) { return whole_in(np, "np", exact::MIN_POINTS, exact::MAX_POINTS); }

// The degree, given by ns or by degree.
int degree_of(int np, py::handle ns, py::handle degree) {
  if (ns.is_none() && degree.is_none()) throw py::type_error("give ns or degree");
  if (!ns.is_none() && !degree.is_none()) throw py::type_error("give ns or degree, not both");
  // Exactly one of the two is given from here on, so the messages below can name the argument the
  // caller used.
  const bool by_ns = !ns.is_none();
  const char* name = by_ns ? "ns" : "degree";
  const py::handle given = by_ns ? ns : degree;
  const long value = whole(given, name);
  // The same range holds for ns and degree: with np = 5, 0 to 4 pass and 5 is refused. It is
  // checked on the long, so the narrowing to int below cannot lose digits.
  if (value < 0 || value > np - 1) {
    refuse(std::string(name) + " must be from 0 to np - 1 = " + std::to_string(np - 1) + ", not " +
           shown(given));
  }
  const int n = static_cast<int>(value);
  return by_ns ? exact::degree_from_ns(np, n) : n;
}

exact::Request request_of(int np, py::handle ns, py::handle degree, py::handle spacing) {
  exact::Request r;
  r.np = np;
  r.degree = degree_of(np, ns, degree);
  r.spacing = rational(spacing, "spacing");
  if (r.spacing <= 0) refuse("spacing must be greater than 0, not " + shown(spacing));
  return r;
}

using Value = exact::Refusal::Value;

std::string degree_use(const exact::Request& r) { return "degree " + std::to_string(r.degree); }

// Numerator and denominator go over separately, with no double in between, so the list keeps the
// exact values.
py::object fractions_of(const exact::Weights& w) {
  const py::object fraction = py::module_::import("fractions").attr("Fraction");
  py::list out;
  for (const mpq_class& q : w.fractions)
    out.append(fraction(integer(q.get_num()), integer(q.get_den())));
  return out;
}

py::object answer(const exact::Request& request, bool exact) {
  exact::Result result;
  {
    // Only the engine's call runs without the GIL. The block ends before anything below raises an
    // error or builds a Python object, since both need the GIL; result is declared outside so that
    // it outlives the block.
    const py::gil_scoped_release unlocked;
    result = exact::weights(request);
  }
  if (!result.weights) refuse(result.error);
  if (exact) return fractions_of(*result.weights);
  const std::vector<double>& values = result.weights->values;
  warn_if_overflowed(values);
  // Without a base object the array copies the values, which it must, as result ends with this
  // function.
  return py::array_t<double>(static_cast<py::ssize_t>(values.size()), values.data());
}

// Each item of a sequence, or nothing for None; positive ones when asked.
std::vector<mpq_class> rationals(py::handle values, const char* name, bool positive) {
  std::vector<mpq_class> out;
  if (values.is_none()) return out;
  for (const py::handle item : py::iter(values)) {
    // Each item read so far is in out, so its size is the index of this one: the third item of at
    // is named at[2].
    const std::string item_name = std::string(name) + "[" + std::to_string(out.size()) + "]";
    mpq_class q = rational(item, item_name.c_str());
    if (positive && q <= 0) refuse(item_name + " must be greater than 0, not " + shown(item));
    out.push_back(std::move(q));
  }
  return out;
}

// The engine's refusals of abscissae and fit weights, in the arguments'
// names and Python's indices.
void check_points(const exact::Request& r, const std::string& use) {
  const std::optional<exact::Refusal> why = exact::refusal(r);
  // Other refusals pass through here untold: check_lengths or the engine's own error in answer()
  // has to report them.
  if (!why || (why->value != Value::abscissa && why->value != Value::fit_weight)) return;
  const std::string name = why->value == Value::abscissa ? "at" : "sigma";
  // The engine counts from 1 and Python from 0, so index 3 of the abscissae becomes at[2].
  const auto item = [&](long index) { return name + "[" + std::to_string(index - 1) + "]"; };
  using Bound = exact::Refusal::Bound;
  // No case has a break: each relies on refuse() not returning, or control would fall into the
  // next message.
  switch (why->bound) {
    case Bound::count:
      refuse(name + " must hold np = " + std::to_string(why->lowest) + " numbers");
    case Bound::distinct:
      refuse(item(why->lowest) + " and " + item(why->highest) + " are equal: the abscissae must be distinct");
    case Bound::length:
      refuse(exact::too_long_sentence(item(why->index), use, why->highest));
    default:
      refuse(why->sentence);
  }
}

}  // namespace

py::object weights(py::handle np, py::handle ni, py::handle nd, py::handle ns, py::handle degree,
                   py::handle spacing, py::handle at, py::handle sigma, bool exact) {
  // Read in the order of the arguments, so that the first one wrong is the one told.
  const int points = np_of(np);
  const mpq_class x = rational(ni, "ni");
  const int order = whole_in(nd, "nd", -1, exact::MAX_ORDER);
  exact::Request r = request_of(points, ns, degree, spacing);
  r.nd = order;
  r.x = x;
  r.abscissae = rationals(at, "at", false);
  // A standard deviation becomes the weight 1/s^2, exactly: 1/2 gives 4. The values were checked
  // to be positive, so the division never meets zero; None gives no fit weights at all.
  for (const mpq_class& s : rationals(sigma, "sigma", true)) r.fit_weights.emplace_back(1 / (s * s));
  check_points(r, degree_use(r));
  check_lengths(r, {{Value::x, "ni"}}, degree_use(r));
  return answer(r, exact);
}

py::object integral_weights(py::handle np, py::handle a, py::handle b, py::handle ns,
                            py::handle degree, py::handle spacing, bool mean, bool exact) {
  const int points = np_of(np);
  const mpq_class start = rational(a, "a");
  const mpq_class end = rational(b, "b");
  exact::Request r = request_of(points, ns, degree, spacing);
  // The interval takes the place of the nd and x that weights() sets; mean travels inside it to
  // the engine.
  r.interval = exact::Interval{start, end, mean};
  check_lengths(r, {{Value::start, "a"}, {Value::end, "b"}}, degree_use(r));
  return answer(r, exact);
}

}  // namespace talmo::python
