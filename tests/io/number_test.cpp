// The doubles as every writer prints them.
#include "io/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace talmo::io {
namespace {

// Zero digits asks for the shortest text that reads back as the same double; a positive count
// rounds to that many significant digits, so 1/3 at 6 gives 0.333333. A zero keeps its sign, a NaN
// loses it.
TEST(Number, ShortestOrRoundedWithOneSpellingOfTheNonFinite) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const struct {
    double x;
    int digits;
    const char* text;
  } cases[] = {
      {0.1, 0, "0.1"},
      {1.0 / 3, 0, "0.3333333333333333"},
      {1.0 / 3, 6, "0.333333"},
      {1e300, 0, "1e+300"},
      {-2.2250738585072014e-308, MOST_DIGITS, "-2.2250738585072014e-308"},
      {-0.0, 0, "-0"},
      {inf, 0, "inf"},
      {-inf, 3, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), 0, "nan"},
      // inf - inf is a NaN with its sign bit set on x86.
      {-std::numeric_limits<double>::quiet_NaN(), 0, "nan"},
      {std::copysign(std::numeric_limits<double>::quiet_NaN(), -1.0), 5, "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_double(c.x, c.digits), c.text) << c.text;
}

TEST(Number, TheLongestDoubleFitsItsRoom) {
  // The sign, 17 digits, the point and e-308 make 24 characters.
  const double x = -2.2250738585072014e-308;
  char text[LONGEST_DOUBLE];
  for (int digits = 0; digits <= MOST_DIGITS; ++digits) {
    const std::string written(text, write_double(text, x, digits));
    EXPECT_LE(written.size(), LONGEST_DOUBLE);
    // Between these two the text may be rounded to another value: one digit leaves -2e-308, which
    // is not x.
    if (digits == 0 || digits == MOST_DIGITS) {
      EXPECT_EQ(std::stod(written), x) << digits;
    }
  }
}

}  // namespace
}  // namespace talmo::io
