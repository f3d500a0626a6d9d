// Correct rounding to double. GMP's own conversions truncate, and the
// floating-point unit's rounding mode is the caller's: every decision here is
// taken on integers, and the one floating-point operation, std::ldexp of a
// whole number of at most 53 bits, is exact.
#include "rounding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "talmo/exact.hpp"

namespace talmo::exact {
namespace {

constexpr long MANTISSA_BITS = 53;
constexpr long MIN_EXPONENT = -1074;  // of the last bit of the smallest subnormal
constexpr long MAX_EXPONENT = 1024;   // 2^1024 is the first power beyond the largest double
// The whole part of a scaled value keeps this many bits, two beyond the
// mantissa: the rounding bit and one more, so that a sticky remainder can
// never be confused with a tie.
constexpr long KEPT_BITS = MANTISSA_BITS + 2;

long bit_length(const mpz_class& z) { return static_cast<long>(mpz_sizeinbase(z.get_mpz_t(), 2)); }

// The nonnegative value m·2^e, or a value strictly between m·2^e and
// (m + 1)·2^e when inexact, rounded to the nearest double, ties to even.
// When inexact, m has at least KEPT_BITS bits. m is used up.
double round_scaled(mpz_class& m, bool inexact, long e) {
  if (m == 0) return 0.0;
  const long top = bit_length(m) - 1 + e;  // the exponent of m's leading bit
  if (top >= MAX_EXPONENT) return std::numeric_limits<double>::infinity();
  const long ulp = std::max(top - (MANTISSA_BITS - 1), MIN_EXPONENT);
  const long drop = ulp - e;
  if (drop <= 0) return std::ldexp(m.get_d(), static_cast<int>(e));  // exact: at most 53 bits
  const bool above_half_set = mpz_tstbit(m.get_mpz_t(), drop - 1) != 0;
  const bool below_half =
      inexact || mpz_scan1(m.get_mpz_t(), 0) < static_cast<mp_bitcnt_t>(drop - 1);
  mpz_fdiv_q_2exp(m.get_mpz_t(), m.get_mpz_t(), static_cast<mp_bitcnt_t>(drop));
  if (above_half_set && (below_half || mpz_odd_p(m.get_mpz_t()))) ++m;
  if (bit_length(m) - 1 + ulp >= MAX_EXPONENT) return std::numeric_limits<double>::infinity();
  return std::ldexp(m.get_d(), static_cast<int>(ulp));
}

long ceil_half(long v) { return v >= 0 ? (v + 1) / 2 : -(-v / 2); }

double with_sign(int sign, double magnitude) { return sign < 0 ? -magnitude : magnitude; }

}  // namespace

double to_double(const mpz_class& n, const mpz_class& d, RoundingScratch& s) {
  const int sign = sgn(n);
  if (sign == 0) return 0.0;
  const long e = bit_length(n) - bit_length(d);  // |n|/d lies in [2^(e-1), 2^(e+1))
  if (e - 1 >= MAX_EXPONENT) return with_sign(sign, std::numeric_limits<double>::infinity());
  if (e + 1 < MIN_EXPONENT - 1) return with_sign(sign, 0.0);  // below half the smallest subnormal
  // Scale so that the quotient has KEPT_BITS bits or one more.
  const long shift = KEPT_BITS - e;
  const mpz_class* divisor = &d;
  if (shift >= 0) {
    mpz_mul_2exp(s.scaled.get_mpz_t(), n.get_mpz_t(), static_cast<mp_bitcnt_t>(shift));
  } else {
    s.scaled = n;
    mpz_mul_2exp(s.divisor.get_mpz_t(), d.get_mpz_t(), static_cast<mp_bitcnt_t>(-shift));
    divisor = &s.divisor;
  }
  mpz_abs(s.scaled.get_mpz_t(), s.scaled.get_mpz_t());
  mpz_tdiv_qr(s.quotient.get_mpz_t(), s.remainder.get_mpz_t(), s.scaled.get_mpz_t(),
              divisor->get_mpz_t());
  return with_sign(sign, round_scaled(s.quotient, s.remainder != 0, -shift));
}

std::vector<double> to_doubles(const std::vector<mpz_class>& numerators,
                               const mpz_class& denominator) {
  if (denominator == 0) throw std::domain_error("a fraction over zero has no value");
  RoundingScratch s;
  std::vector<double> values;
  values.reserve(numerators.size());
  if (denominator > 0) {
    for (const mpz_class& n : numerators) values.push_back(to_double(n, denominator, s));
  } else {
    const mpz_class d = -denominator;
    for (const mpz_class& n : numerators) values.push_back(to_double(mpz_class(-n), d, s));
  }
  return values;
}

double to_double(const mpq_class& q) { return to_doubles({q.get_num()}, q.get_den()).front(); }

double sqrt_to_double(const mpq_class& q) {
  if (sgn(q) <= 0) return 0.0;
  mpz_class n = q.get_num();
  mpz_class d = q.get_den();
  // The root of n/d·4^k is to have more than KEPT_BITS bits: n/d >= 2^(e-1),
  // so 2k >= 2·KEPT_BITS + 1 - e is enough.
  const long e = bit_length(n) - bit_length(d);
  const long k = ceil_half(2 * KEPT_BITS + 1 - e);
  if (k >= 0) {
    mpz_mul_2exp(n.get_mpz_t(), n.get_mpz_t(), static_cast<mp_bitcnt_t>(2 * k));
  } else {
    mpz_mul_2exp(d.get_mpz_t(), d.get_mpz_t(), static_cast<mp_bitcnt_t>(-2 * k));
  }
  mpz_class whole;
  mpz_class remainder;
  mpz_tdiv_qr(whole.get_mpz_t(), remainder.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
  // floor(sqrt(floor(y))) = floor(sqrt(y)), and the root is exact only if
  // both the quotient and its square root are.
  mpz_class root;
  mpz_class root_remainder;
  mpz_sqrtrem(root.get_mpz_t(), root_remainder.get_mpz_t(), whole.get_mpz_t());
  return round_scaled(root, remainder != 0 || root_remainder != 0, -k);
}

}  // namespace talmo::exact
