/*
 * Checks, character by character, how numbers become fixed-width fields. Tables pair a value with
 * the exact text expected, blanks included, and expect_fields runs a table of doubles through the
 * formatter it is given. The fixed form has 11 columns and five decimals; the general form has 12
 * and switches between a plain number and an exponent by the size of the value. Values that cannot
 * be shown become asterisks across the whole field, so the columns of a table stay aligned.
 * Several values lie just below a decimal half, because rounding starts from the 16-digit form and
 * not from the exact binary value.
 */
#include "format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstddef>
#include <string>

namespace talmo::dialogue {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// The underscore keeps the name apart from the NAN macro of <cmath>.
constexpr double NAN_ = std::numeric_limits<double>::quiet_NaN();
// The smallest positive double, about 4.94E-324: it tests the sign rule of the fixed form and a
// three-digit exponent in the general one.
constexpr double TINIEST = std::numeric_limits<double>::denorm_min();

struct Case {
  double value;
  const char* shown;
};

// Each case's value with its field, so a failure names the value.
template <std::size_t N, typename Format>
void expect_fields(const Case (&cases)[N], Format format) {
  for (const Case& c : cases) {
    // The hexadecimal form shows the exact double. The default form has six digits and would print
    // 2.000005 as 2, hiding what the case is about.
    EXPECT_EQ(format(c.value), c.shown) << "value " << std::hexfloat << c.value << " ("
                                        << std::defaultfloat << c.value << ")";
  }
}

// The sign takes a column of its own: -5 fits in two columns, -10 does not, and -32768 needs six.
TEST(FormatWhole, RightAlignedOrAsterisks) {
  struct Whole {
    long value;
    int w;
    const char* shown;
  } const cases[] = {
      {0, 2, " 0"},  {7, 2, " 7"},   {12, 2, "12"},    {-5, 2, "-5"},      {100, 2, "**"},
      {-10, 2, "**"}, {20, 3, " 20"}, {-32768, 6, "-32768"}, {-32768, 5, "*****"},
  };
  for (const Whole& c : cases) {
    EXPECT_EQ(format_whole(c.value, c.w), c.shown) << c.value << " in " << c.w;
  }
}

// A row has 14 columns: two for the index, one blank, 11 for the coefficient. A coefficient too
// long for its field turns to asterisks while the index stays readable.
TEST(FormatRow, IndexBlankAndCoefficient) {
  struct Row {
    long I;
    double value;
    const char* shown;
  } const cases[] = {
      {1, -3.0 / 35, " 1     -.08571"},
      {12, 17.0 / 35, "12      .48571"},
      {7, 184756, " 7 ***********"},
      {7, -12345.6, " 7 ***********"},
      {3, 1, " 3     1.00000"},
  };
  for (const Row& c : cases) EXPECT_EQ(format_row(c.I, c.value), c.shown) << c.I << ", " << c.value;
}

TEST(FormatFixed, FiveDecimalsWithoutLeadingZero) {
  const Case cases[] = {
      {0.0, "     .00000"},
      {-0.0, "     .00000"},
      {1.0, "    1.00000"},
      {-6.0, "   -6.00000"},
      {17.0 / 35, "     .48571"},
      {-3.0 / 35, "    -.08571"},
      {-0.8708249, "    -.87082"},
      {12.5, "   12.50000"},
      {-9999.999994, "-9999.99999"},
      {99999.99999, "99999.99999"},
  };
  expect_fields(cases, format_fixed);
}

// Five decimals and the point leave five columns for sign and integer digits, so 99999.99999 fits
// and -10000.00000 does not. The width is judged after rounding, which is why 99999.999995 fails.
TEST(FormatFixed, TooLongForElevenColumnsIsAsterisks) {
  const Case cases[] = {
      {184756, "***********"},
      {-12345.6, "***********"},
      {-10000.0, "***********"},
      {99999.999995, "***********"},  // rounds up to 100000.00000
      {1e300, "***********"},
      {-1e300, "***********"},
      {INF, "***********"},
      {-INF, "***********"},
      {NAN_, "***********"},
  };
  expect_fields(cases, format_fixed);
}

// Below 0.000001 the value has no digit left and loses its sign; from there
// to 0.000005 it keeps its sign though it rounds to zero.
TEST(FormatFixed, SmallValuesAndTheirSign) {
  const Case cases[] = {
      {-1.0e-7, "     .00000"},
      {1.0e-7, "     .00000"},
      {-9.0e-7, "     .00000"},
      {-1.0e-300, "     .00000"},
      {-TINIEST, "     .00000"},
      {-1.0e-6, "    -.00000"},
      {-4.0e-6, "    -.00000"},
      {4.0e-6, "     .00000"},
      {-6.0e-6, "    -.00001"},
      {0.000005, "     .00001"},
      {-0.000005, "    -.00001"},
      {0.0000149, "     .00001"},
      {-2.220446e-16, "     .00000"},
  };
  expect_fields(cases, format_fixed);
}

// The 16-digit form decides halfway cases: each double here lies just below
// the decimal half, its 16-digit form is that half, and it rounds up.
TEST(FormatFixed, HalfwayRoundsUpFromSixteenDigits) {
  // In 16 digits the first value is 2.000005000000000, which rounds up to 2.00001; rounding the
  // exact double would give 2.00000.
  const Case cases[] = {
      {2.000005, "    2.00001"},   // 2.00000499999999981...
      {0.123455, "     .12346"},   // 0.12345499999999999...
      {-1.234565, "   -1.23457"},  // -1.23456499999999991...
      {0.999995, "    1.00000"},   // carries into a new integer digit
      {-9.999995, "  -10.00000"},
      {std::nextafter(0.000005, 0.0), "     .00001"},
      {0.4857149999999999, "     .48571"},  // its 16-digit form is below the half
  };
  expect_fields(cases, format_fixed);
}

// Five significant digits are kept, so decimals give way as the integer part grows: 1.0000,
// 8.3066, 12346. with none left. The four blanks at the end fill the columns that an exponent
// would take.
TEST(FormatGeneral, FixedFormBetweenOneTenthAndOneHundredThousand) {
  const Case cases[] = {
      {0.0, "  .00000    "},
      {-0.0, "  .00000    "},
      {1.0, "  1.0000    "},
      {0.1, "  .10000    "},
      {-0.1, " -.10000    "},
      {0.6969320, "  .69693    "},
      {std::sqrt(69.0), "  8.3066    "},
      {0.9998412, "  .99984    "},
      {-1.0 - 1e-12, " -1.0000    "},
      {12345.6, "  12346.    "},
      {-99999.4, " -99999.    "},
  };
  expect_fields(cases, format_general);
}

// The form is chosen before rounding: 99999.6 stays plain and shows as 100000. with six digits,
// while 100000.0 itself takes an exponent. With a minus sign this carry fills the field from its
// first column.
TEST(FormatGeneral, CarryAddsAnIntegerDigit) {
  const Case cases[] = {
      {0.999996, "  1.0000    "},
      {9.99996, "  10.000    "},
      {99999.6, " 100000.    "},
      {-99999.6, "-100000.    "},
      {2.00005, "  2.0001    "},    // 2.00004999999999988..., 16 digits 2.000050000...
      {99999.95, " 100000.    "},   // 99999.949999999997..., a halfway carry
  };
  expect_fields(cases, format_general);
}

// Six significant digits are shown here. An exponent of three digits pushes out the E, so 1.0e-100
// ends in -100 without it; 9.999996e-100 keeps the E because it rounds up to 1.00000E-99 first.
TEST(FormatGeneral, ExponentFormOutsideTheFixedRange) {
  const Case cases[] = {
      {-2.220446e-16, "-2.22045E-16"},
      {123456.7, " 1.23457E+05"},
      {100000.0, " 1.00000E+05"},
      {0.09999, " 9.99900E-02"},
      {0.01234565, " 1.23457E-02"},  // just below the half: the 16-digit form decides
      {-5.0e-17, "-5.00000E-17"},
      {9.9999996e-2, " 1.00000E-01"},  // the exponent is that of the rounded value
      {1.0e-99, " 1.00000E-99"},
      {9.999996e-100, " 1.00000E-99"},
      {1.0e-100, " 1.00000-100"},
      {9.999996e99, " 1.00000+100"},
      {-1.5e-120, "-1.50000-120"},
      {1.7976931348623157e308, " 1.79769+308"},
      {TINIEST, " 4.94066-324"},
  };
  expect_fields(cases, format_general);
}

TEST(FormatGeneral, InfinityAndNaNAreAsterisks) {
  const Case cases[] = {
      {INF, "************"},
      {-INF, "************"},
      {NAN_, "************"},
  };
  expect_fields(cases, format_general);
}

}  // namespace
}  // namespace talmo::dialogue
