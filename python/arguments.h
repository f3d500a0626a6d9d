// Python values turned into the numbers of a request, each refused with a
// message that names its argument: TypeError for a value of the wrong kind,
// ValueError for one out of range.
#pragma once

#include <gmpxx.h>
#include <pybind11/pybind11.h>

#include <string>

namespace talmo::python {

namespace py = pybind11;

// A whole number (an int, or any object with __index__ such as NumPy's
// integers); beyond the range of a long, the nearer end of it, which every
// range check then refuses.
long whole(py::handle value, const char* name);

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

// Refuses a rational whose numerator or denominator is longer than the
// exact engine takes for a polynomial of this power in it.
void check_length(const mpq_class& value, const char* name, int power, const std::string& what);

}  // namespace talmo::python
