// The line formats of the result report, exact to the character.
#pragma once

#include <string>

namespace talmo::dialogue {

// A whole number right-aligned in w columns; w asterisks when it does not fit.
std::string format_whole(long value, int w);
// A real in 11 columns with 5 decimals, no leading zero; 11 asterisks when
// it does not fit, and for infinity and NaN.
std::string format_fixed(double value);
// A real in 12 columns: 5 significant digits for 0.1 <= |x| < 100000 (and
// zero) followed by four blanks, else 6 significant digits with an exponent;
// 12 asterisks for infinity and NaN, which have no form in the field.
std::string format_general(double value);

// A row of the report's table: I in 2 columns, a blank, S(I) in the fixed format.
std::string format_row(long I, double value);

}  // namespace talmo::dialogue
