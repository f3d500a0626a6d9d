// Numbers as the command line writes them.
#pragma once

#include <gmpxx.h>

#include <string>
#include <string_view>

namespace talmo::cli {

// Appends x with the shortest digits that read back as the same double, or
// rounded to `digits` significant digits (1 to 17) when digits is not 0.
// Infinities and NaN come out as "inf", "-inf" and "nan".
void append_double(std::string& out, double x, int digits = 0);
std::string format_double(double x, int digits = 0);

// Appends a whole number in decimal, "-" for a negative one.
void append_whole(std::string& out, const mpz_class& z);
// Appends a reduced fraction as "p/q", or "p" when q is 1.
void append_fraction(std::string& out, const mpq_class& q);
std::string format_fraction(const mpq_class& q);

// A user's text as a message shows it: bytes outside printable ASCII as
// \xNN, and a long text cut short with "...".
std::string shown(std::string_view text);

}  // namespace talmo::cli
