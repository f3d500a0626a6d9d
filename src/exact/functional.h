// What a request takes of a polynomial, and what that gives for the Gram
// polynomials s_k = k!·t_k of the samples (see gram.h).
#pragma once

#include <gmpxx.h>

#include <vector>

namespace talmo::exact {

// In sample numbers, with unit spacing: the order-th derivative at a point
// (order 0: the value), or the integral from one point to another divided
// by a divisor.
struct Operation {
  bool integral = false;
  int order = 0;
  mpq_class at;  // of a derivative; the start of an integral
  mpq_class to;  // the end of an integral
  mpq_class divisor = 1;

  // The operation applied to x^power.
  mpq_class of_power(int power) const;
};

// The operation applied to s_0..s_degree of np samples, each equal to
// numerators[k]·factor.
struct GramImages {
  std::vector<mpz_class> numerators;
  mpq_class factor;
};

GramImages gram_images(const Operation& operation, int np, int degree);

// The Taylor coefficients of s_degree and s_(degree + 1) of np samples about
// the whole number u0: s_k(u0 + τ) = sum over j < width of T_k[j]·τ^j.
struct TaylorPair {
  std::vector<mpz_class> low;   // of s_degree
  std::vector<mpz_class> high;  // of s_(degree + 1)
};
TaylorPair taylor_pair(int np, int degree, long u0, int width);

// base^exponent, for an exponent of either sign (a base of 0 only to a
// power of 0 or more).
mpq_class power(const mpq_class& base, int exponent);

}  // namespace talmo::exact
