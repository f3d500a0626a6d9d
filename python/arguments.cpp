/*
 * Turns Python objects into longs, ints, doubles, strings and GMP numbers for the module's calls.
 * Integers go through __index__ and then either into a long, clamped at its ends, or by way of
 * hexadecimal digits into an integer of any size; the bounded and whole-valued variants build on
 * the clamped one. Failures leave as C++ exceptions, either a refusal worded here or
 * py::error_already_set carrying what Python raised. Functions that take a py::handle need the
 * GIL.
 */
#include "arguments.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "talmo/exact.hpp"

namespace talmo::python {
namespace {

std::string type_name(py::handle value) {
  return py::str(py::type::handle_of(value).attr("__name__"));
}

[[noreturn]] void refuse_type(const char* name, const std::string& must, py::handle value) {
  throw py::type_error(std::string(name) + " must be " + must + ", not " + type_name(value));
}

// The int that an object with __index__ stands for.
py::object index_of(py::handle value) {
  // PyNumber_Index returns a new reference, or null with a Python error set, so the result is
  // stolen rather than borrowed.
  py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) throw py::error_already_set();
  return index;
}

// In hexadecimal both ways: Python limits the length of decimal conversions.
mpz_class integer_of(py::handle value) {
  const py::object hex = py::reinterpret_steal<py::object>(PyNumber_ToBase(value.ptr(), 16));
  if (!hex) throw py::error_already_set();
  std::string digits = py::str(hex);  // [-]0x...
  const bool negative = digits.front() == '-';
  // GMP takes no 0x prefix when the base is given as 16, so it is cut off along with any sign:
  // -0xff becomes ff, read as 255 and negated.
  digits.erase(0, negative ? 3 : 2);
  mpz_class z(digits, 16);
  return negative ? mpz_class(-z) : z;
}

}  // namespace

py::object integer(const mpz_class& value) {
  return py::reinterpret_steal<py::object>(
      PyLong_FromString(value.get_str(16).c_str(), nullptr, 16));
}

std::string shown(py::handle value) { return py::repr(value); }

void refuse(const std::string& message) { throw py::value_error(message); }

long whole(py::handle value, const char* name) {
  if (!PyIndex_Check(value.ptr())) refuse_type(name, "an integer", value);
  int overflow = 0;
  const long n = PyLong_AsLongAndOverflow(index_of(value).ptr(), &overflow);
  if (overflow != 0) return overflow > 0 ? LONG_MAX : LONG_MIN;
  // -1 is also an ordinary value; only a pending Python error tells a failure from it.
  if (n == -1 && PyErr_Occurred() != nullptr) throw py::error_already_set();
  return n;
}

long whole_valued(py::handle value, const char* name) {
  if (PyIndex_Check(value.ptr()) || !py::hasattr(value, "is_integer")) return whole(value, name);
  if (!value.attr("is_integer")().cast<bool>()) {
    refuse(std::string(name) + " must be a whole number, not " + shown(value));
  }
  // is_integer has answered true, so int() drops no fraction: 5.0 becomes 5, while 5.5 was refused
  // above.
  return whole(py::int_(py::reinterpret_borrow<py::object>(value)), name);
}

int whole_in(py::handle value, const char* name, long lowest, long highest) {
  const long n = whole(value, name);
  if (n < lowest || n > highest) {
    refuse(std::string(name) + " must be from " + std::to_string(lowest) + " to " +
           std::to_string(highest) + ", not " + shown(value));
  }
  // The cast loses nothing as long as the caller's bounds lie within an int.
  return static_cast<int>(n);
}

mpq_class rational(py::handle value, const char* name) {
  if (py::isinstance<py::str>(value)) {
    const std::optional<mpq_class> q =
        exact::parse_rational(static_cast<std::string>(py::str(value)));
    if (!q)
      refuse(std::string(name) + " must be a number such as 3, 10.5 or '21/2', not " +
             shown(value));
    return *q;
  }
  if (PyIndex_Check(value.ptr())) {
    return mpq_class(integer_of(index_of(value)));
  }
  if (PyFloat_Check(value.ptr()) && !std::isfinite(PyFloat_AS_DOUBLE(value.ptr()))) {
    refuse(std::string(name) + " must be finite, not " + shown(value));
  }
  if (!py::hasattr(value, "as_integer_ratio")) {
    refuse_type(name, "an int, a float, a Fraction or a string", value);
  }
  py::tuple ratio;
  try {
    ratio = value.attr("as_integer_ratio")();
  } catch (const py::error_already_set& e) {
    // An infinity or a NaN of another type, such as NumPy's float32 or a Decimal.
    if (!e.matches(PyExc_OverflowError) && !e.matches(PyExc_ValueError)) throw;
    refuse(std::string(name) + " must be finite, not " + shown(value));
  }
  mpq_class q(integer_of(ratio[0]), integer_of(ratio[1]));
  // GMP's rational arithmetic expects lowest terms and a positive denominator, which another
  // type's as_integer_ratio need not give: 6/4 becomes 3/2.
  q.canonicalize();
  return q;
}

double real(py::handle value, const char* name) {
  const double d = PyFloat_AsDouble(value.ptr());
  if (d == -1.0 && PyErr_Occurred() != nullptr) {
    // Cleared first because refuse_type calls back into Python for the type's name, which must not
    // run with an error pending.
    PyErr_Clear();
    refuse_type(name, "a number", value);
  }
  return d;
}

std::string text(py::handle value, const char* name) {
  if (!py::isinstance<py::str>(value)) refuse_type(name, "a string", value);
  return py::str(value);
}

void warn_if_overflowed(const std::vector<double>& weights) {
  if (std::all_of(weights.begin(), weights.end(), [](double w) { return std::isfinite(w); })) return;
  // Nonzero when the warning filters turn the warning into an exception, which then has to reach
  // the caller.
  if (PyErr_WarnEx(PyExc_RuntimeWarning,
                   "overflow: a weight is beyond the doubles' range and rounds to an infinity",
                   1) != 0) {
    throw py::error_already_set();
  }
}

void check_lengths(const exact::Request& request, std::initializer_list<Named> names,
                   const std::string& use) {
  const std::optional<exact::Refusal> why = exact::refusal(request);
  if (!why || why->bound != exact::Refusal::Bound::length) return;
  // A refused value that is not among the names passes without an exception, as does a refusal for
  // a reason other than length.
  for (const Named& n : names) {
    if (n.value == why->value) refuse(exact::too_long_sentence(n.name, use, why->highest));
  }
}

}  // namespace talmo::python
