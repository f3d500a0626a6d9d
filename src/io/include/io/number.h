// Doubles as every writer of the program prints them.
#pragma once

#include <cstddef>
#include <string>

namespace talmo::io {

// The most significant digits a double can be asked for: 17 tell any two
// doubles apart.
constexpr int MOST_DIGITS = 17;
// Room enough for any double written by write_double ("-2.2250738585072014e-308").
constexpr std::size_t LONGEST_DOUBLE = 32;

// Writes x at `at`, which has room for LONGEST_DOUBLE characters, and returns
// where it ends: the shortest digits that read back as the same double, or
// rounded to `digits` significant digits (1 to MOST_DIGITS) when digits is
// not 0. Infinities come out as "inf" and "-inf", every NaN as "nan".
char* write_double(char* at, double x, int digits = 0);
void append_double(std::string& out, double x, int digits = 0);
std::string format_double(double x, int digits = 0);

}  // namespace talmo::io
