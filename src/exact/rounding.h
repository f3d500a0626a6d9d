// Rounding exact numbers to doubles, in integer arithmetic only.
#pragma once

#include <gmpxx.h>

namespace talmo::exact {

// The square root of q >= 0 rounded to the nearest double, ties to even.
double sqrt_to_double(const mpq_class& q);

// The working numbers of to_double, kept from one call to the next so that
// rounding many numbers allocates only for the first.
struct RoundingScratch {
  mpz_class scaled;
  mpz_class divisor;
  mpz_class quotient;
  mpz_class remainder;
};

// n/d for d > 0, as to_double(n/d) rounds it, whether or not in lowest terms.
double to_double(const mpz_class& n, const mpz_class& d, RoundingScratch& scratch);

}  // namespace talmo::exact
