// Python values turned into the numbers of a request, each refused with a
// message that names its argument: TypeError for a value of the wrong kind,
// ValueError for one out of range.
#pragma once

#include <gmpxx.h>
#include <pybind11/pybind11.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "talmo/exact.hpp"

namespace talmo::python {

namespace py = pybind11;

// A whole number (an int, or any object with __index__ such as NumPy's
// integers); beyond the range of a long, the nearer end of it, which every
// range check then refuses.
long whole(py::handle value, const char* name);

// A whole number, or a number of another type whose value is whole, such
// as the float 5.0.
long whole_valued(py::handle value, const char* name);

// A whole number from lowest to highest.
int whole_in(py::handle value, const char* name, long lowest, long highest);

// A number as a rational: an int, a float (its exact binary value), a
// Fraction or anything else with as_integer_ratio, or a string such as "3",
// "10.5", "2.5e-3" or "21/2" (a decimal string is exact: "0.1" is 1/10).
mpq_class rational(py::handle value, const char* name);

// A float, or any number that float() takes.
double real(py::handle value, const char* name);

// A string argument.
std::string text(py::handle value, const char* name);

// A Python int of this value.
py::object integer(const mpz_class& value);

// The value as Python shows it, for messages.
std::string shown(py::handle value);

[[noreturn]] void refuse(const std::string& message);

// Warns, as NumPy does for an overflow, when a weight rounds to an infinity:
// its exact value is finite but beyond the doubles' range.
void warn_if_overflowed(const std::vector<double>& weights);

// A value of an exact request and the argument it came from.
struct Named {
  exact::Refusal::Value value;
  const char* name;
};

// Refuses a request that the exact engine finds too long in one of the named
// values, by the argument's name and for what use ("degree 3").
void check_lengths(const exact::Request& request, std::initializer_list<Named> names,
                   const std::string& use);

}  // namespace talmo::python
