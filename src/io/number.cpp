/*
 * The other functions end in write_double, which formats with std::to_chars, so the output does
 * not depend on the locale.
 */
#include "io/number.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace talmo::io {

char* write_double(char* at, double x, int digits) {
  // A NaN's sign means nothing.
  const double v = std::isnan(x) ? std::numeric_limits<double>::quiet_NaN() : x;
  char* const end = at + LONGEST_DOUBLE;
  // The general format works as printf's %g: with 3 digits, 1234.5 becomes 1.23e+03.
  return digits == 0 ? std::to_chars(at, end, v).ptr
                     : std::to_chars(at, end, v, std::chars_format::general, digits).ptr;
}

void append_double(std::string& out, double x, int digits) {
  // Left uninitialised, as only the part that write_double filled is appended.
  std::array<char, LONGEST_DOUBLE> text;
  out.append(text.data(), write_double(text.data(), x, digits));
}

std::string format_double(double x, int digits) {
  std::string out;
  append_double(out, x, digits);
  return out;
}

}  // namespace talmo::io
