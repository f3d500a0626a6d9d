// Numbers as the command line writes them: the doubles and the user's text
// as every part of the program shows them, and the exact numbers.
#pragma once

#include <gmpxx.h>

#include <string>

#include "io/number.h"
#include "io/shown.h"

namespace talmo::cli {

using io::append_double;
using io::format_double;
using io::shown;

// Appends a whole number in decimal, "-" for a negative one.
void append_whole(std::string& out, const mpz_class& z);
// Appends a reduced fraction as "p/q", or "p" when q is 1.
void append_fraction(std::string& out, const mpq_class& q);
std::string format_fraction(const mpq_class& q);

}  // namespace talmo::cli
