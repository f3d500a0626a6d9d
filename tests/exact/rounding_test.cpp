// Rounding to the nearest double, ties to even, in integer arithmetic: the
// weights and the norm. Halfway cases, subnormals, the largest finite double
// and beyond, and the nearest-double property over a wide spread.
#include "rounding.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>

#include "talmo/exact.hpp"

namespace talmo::exact {
namespace {

// Checks to_double and sqrt_to_double, which turn exact GMP rationals into the nearest double with
// ties to even. Inputs are built here from powers of two, so a value that lies exactly halfway
// between two doubles, or just beside it, can be stated without any rounding of its own. A table
// fixes the ties and the ends of the range, random rationals are held against the neighbouring
// doubles, and roots are compared with known values and with std::sqrt.
mpq_class two_to(long e) {
  mpq_class q = 1;
  if (e >= 0) {
    mpq_mul_2exp(q.get_mpq_t(), q.get_mpq_t(), static_cast<mp_bitcnt_t>(e));
  } else {
    // The bit count is unsigned, so a negative exponent is negated and divides instead;
    // two_to(-1075) is then exact although no double can hold it.
    mpq_div_2exp(q.get_mpq_t(), q.get_mpq_t(), static_cast<mp_bitcnt_t>(-e));
  }
  return q;
}

// Each finite double is a whole number times a power of two, so this conversion loses nothing. An
// infinity has no rational value and must not be passed.
mpq_class exactly(double d) { return mpq_class(d); }

constexpr double INF = std::numeric_limits<double>::infinity();
const double DENORM_MIN = std::numeric_limits<double>::denorm_min();

struct Rounded {
  const char* what;
  mpq_class q;
  double expected;
};

TEST(ToDouble, HalfwayCasesSubnormalsAndTheLargest) {
  // DBL_MAX is 2^1024 - 2^971, so 2^1024 - 2^970 is the midpoint between it and 2^1024. The last
  // bit of DBL_MAX is odd, hence the tie goes up to infinity, and taking off a further 2^900 is
  // enough to bring it back.
  const Rounded cases[] = {
      {"a third", mpq_class(1, 3), 0x1.5555555555555p-2},
      {"2^53 + 1 goes to the even 2^53", two_to(53) + 1, 0x1p53},
      {"2^53 + 3 goes to the even 2^53 + 4", two_to(53) + 3, 0x1.0000000000002p53},
      {"1 - 2^-54 goes to the even 1, not down as truncation does", 1 - two_to(-54), 1.0},
      {"just below 1 - 2^-54", 1 - two_to(-54) - two_to(-200), 0x1.fffffffffffffp-1},
      {"the smallest normal", two_to(-1022), DBL_MIN},
      {"the smallest subnormal", two_to(-1074), DENORM_MIN},
      {"half the smallest subnormal goes to the even 0", two_to(-1075), 0.0},
      {"just above half the smallest subnormal", two_to(-1075) + two_to(-1200), DENORM_MIN},
      {"1.5 smallest subnormals go to the even 2", 3 * two_to(-1075), 2 * DENORM_MIN},
      {"a subnormal with a remainder", mpq_class(1, 3) * two_to(-1060),
       5461 * DENORM_MIN},  // 2^14/3 = 5461.33 smallest subnormals
      {"far below the subnormals", two_to(-5000), 0.0},
      {"the largest finite", exactly(DBL_MAX), DBL_MAX},
      {"just below halfway to 2^1024", two_to(1024) - two_to(970) - two_to(900), DBL_MAX},
      {"halfway to 2^1024 goes up, to infinity", two_to(1024) - two_to(970), INF},
      {"far beyond", two_to(5000) / 3, INF},
      {"negative halfway", -(two_to(53) + 1), -0x1p53},
      {"negative beyond", -two_to(1100), -INF},
      {"zero", 0, 0.0},
  };
  for (const Rounded& c : cases) {
    // Compares with ==, which treats 0.0 and -0.0 as equal; the sign of a zero is checked in the
    // wide-spread test.
    EXPECT_EQ(to_double(c.q), c.expected) << c.what;
  }
}

// A rational of random size and random exponent, from the subnormals to
// beyond the largest double.
mpq_class random_rational(std::mt19937_64& random) {
  // Draws whole 64-bit words and shifts off the surplus: for 70 bits it takes two words, 128 bits,
  // and drops 64 - 6 = 58. The decimal string carries each word whole whatever the width of long.
  auto whole = [&](int bits) -> mpz_class {
    mpz_class z = 0;
    for (int b = 0; b < bits; b += 64) {
      z <<= 64;
      z += mpz_class(std::to_string(random()));
    }
    return z >> (bits % 64 == 0 ? 0 : 64 - bits % 64);
  };
  const int bits = 1 + static_cast<int>(random() % 150);
  // Adding 1 keeps numerator and denominator above zero, so the result is a valid fraction and
  // never 0.
  mpz_class n = whole(bits) + 1;
  const mpz_class d = whole(1 + static_cast<int>(random() % 150)) + 1;
  const long shift = static_cast<long>(random() % 2200) - 1100;
  mpq_class q(n, d);
  // GMP's rational arithmetic expects lowest terms, so this must come before the multiplication.
  q.canonicalize();
  q *= two_to(shift);
  // In gmpxx -q is an unevaluated expression; the cast gives both arms the same type.
  return random() % 2 == 0 ? mpq_class(-q) : q;
}

TEST(ToDouble, AFractionOverZeroIsAnError) {
  mpq_class over_zero(1);
  // The zero is written straight into the denominator, because a GMP division by zero would stop
  // the program before to_double saw the value.
  mpz_set_ui(over_zero.get_den_mpz_t(), 0);
  EXPECT_THROW(to_double(over_zero), std::domain_error);
}

TEST(ToDouble, IsTheNearestDoubleOverAWideSpread) {
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 20000; ++i) {
    const mpq_class q = random_rational(random);
    const double r = to_double(q);
    const mpq_class size = abs(q);
    if (std::isinf(r)) {
      // Infinity is the right answer only from the midpoint above DBL_MAX onwards.
      ASSERT_GE(size, two_to(1024) - two_to(970)) << q;
      continue;
    }
    // Since q is never 0, a tiny negative one that rounds to zero must still give -0.0.
    ASSERT_EQ(std::signbit(r), sgn(q) < 0) << q;
    const double up = std::nextafter(r, INF);
    const double down = std::nextafter(r, -INF);
    const mpq_class here = abs(q - exactly(r));
    // Doubles are ordered, so if neither neighbour is closer, no other double is. Equality is
    // allowed for ties, whose direction the table checks.
    ASSERT_LE(here, abs(q - exactly(down))) << q;
    if (!std::isinf(up)) {
      ASSERT_LE(here, abs(q - exactly(up))) << q;
    }
  }
}

TEST(SqrtToDouble, IsTheCorrectlyRoundedRoot) {
  EXPECT_EQ(sqrt_to_double(0), 0.0);
  EXPECT_EQ(sqrt_to_double(4), 2.0);
  EXPECT_EQ(sqrt_to_double(mpq_class(9, 4)), 1.5);
  EXPECT_EQ(sqrt_to_double(2), 0x1.6a09e667f3bcdp0);
  // Roots that lie halfway between two doubles go to the even one.
  const mpq_class tie_down = 1 + two_to(-53);
  // 1 + 2^-53 is midway between 1 and 1 + 2^-52. Squaring it in rationals keeps the root exactly
  // on the tie.
  EXPECT_EQ(sqrt_to_double(tie_down * tie_down), 1.0);
  const mpq_class tie_up = 1 + 3 * two_to(-53);
  EXPECT_EQ(sqrt_to_double(tie_up * tie_up), 1 + 0x1p-51);
  // Roots of the subnormal range and of the largest squares.
  EXPECT_EQ(sqrt_to_double(two_to(-1074)), 0x1p-537);
  // 2^2046 is itself beyond the largest double, yet its root is finite, so the argument cannot be
  // rounded to a double first.
  EXPECT_EQ(sqrt_to_double(two_to(2046)), 0x1p1023);
  EXPECT_EQ(sqrt_to_double(two_to(2048)), INF);
  EXPECT_EQ(sqrt_to_double(two_to(20000) / 7), INF);
  EXPECT_EQ(sqrt_to_double(two_to(-20000) / 7), 0.0);
}

// The processor's square root of a double is correctly rounded too; the
// doubles run from the subnormals to 2^953.
TEST(SqrtToDouble, AgreesWithTheProcessorOnDoubles) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    const double d =
        std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 2020) - 1120);
    // Shifting by 11 leaves 53 bits, which a double holds exactly. Where ldexp rounds a subnormal,
    // both sides still start from the same d.
    ASSERT_EQ(sqrt_to_double(exactly(d)), std::sqrt(d)) << d;
  }
}

}  // namespace
}  // namespace talmo::exact
