// What makes weights the least-squares weights, checked exactly and apart
// from how the library finds them: the weights are the unique vector that
// (a) gives the exact result for every polynomial up to the degree, and
// (b) is itself the values at 1..np of a polynomial of at most that degree.
#pragma once

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "rounding.h"
#include "talmo/exact.hpp"

namespace talmo::exact::testing {

// n/d in lowest terms: GMP compares fractions only in lowest terms.
inline mpq_class fraction(const mpz_class& n, const mpz_class& d) {
  mpq_class q(n, d);
  q.canonicalize();
  return q;
}

inline mpq_class power(const mpq_class& base, int exponent) {
  mpq_class p = 1;
  for (int i = 0; i < exponent; ++i) p *= base;
  return p;
}

inline std::string describe(const Request& r) {
  std::string s = "np=" + std::to_string(r.np) + " degree=" + std::to_string(r.degree);
  if (r.interval) {
    s += " over [" + r.interval->a.get_str() + ", " + r.interval->b.get_str() + "]";
    if (r.interval->mean) s += " mean";
  } else {
    s += " nd=" + std::to_string(r.nd) + " x=" + r.x.get_str();
  }
  if (r.spacing != 1) s += " h=" + r.spacing.get_str();
  return s;
}

// The true result of the request for X^n, X = h·x, from its definition.
inline mpq_class true_result(const Request& r, int n) {
  const mpq_class& h = r.spacing;
  auto integral = [&](const mpq_class& a, const mpq_class& b) -> mpq_class {
    return (power(h * b, n + 1) - power(h * a, n + 1)) / (n + 1);
  };
  if (r.interval) {
    const mpq_class i = integral(r.interval->a, r.interval->b);
    return r.interval->mean ? mpq_class(i / (h * (r.interval->b - r.interval->a))) : i;
  }
  if (r.nd == -1) return integral(1, r.x) / std::max(mpq_class(1), mpq_class(r.x - 1));
  if (r.nd > n) return 0;
  mpq_class d = 1;
  for (int i = 0; i < r.nd; ++i) d *= n - i;
  return d * power(h * r.x, n - r.nd);
}

// What the weights give for X^n minus the true result.
inline mpq_class error_for_power(const Request& r, const Weights& w, int n) {
  mpz_class sum = 0;
  mpz_class p;
  for (int i = 1; i <= r.np; ++i) {
    mpz_ui_pow_ui(p.get_mpz_t(), static_cast<unsigned long>(i), static_cast<unsigned long>(n));
    sum += w.numerators[i - 1] * p;
  }
  return fraction(sum, w.denominator) * power(r.spacing, n) - true_result(r, n);
}

// Whether the differences of order degree + 1 of the weights vanish.
inline bool values_of_a_polynomial_of_the_degree(const Request& r, const Weights& w) {
  std::vector<mpz_class> d = w.numerators;
  for (int order = 1; order <= r.degree + 1 && !d.empty(); ++order) {
    for (std::size_t i = 0; i + 1 < d.size(); ++i) d[i] = d[i + 1] - d[i];
    d.pop_back();
  }
  return std::all_of(d.begin(), d.end(), [](const mpz_class& z) { return z == 0; });
}

// Every figure of the result against its weights, and both conditions.
inline void expect_least_squares(const Request& r, const Weights& w) {
  SCOPED_TRACE(describe(r));
  ASSERT_EQ(w.fractions.size(), static_cast<std::size_t>(r.np));
  ASSERT_EQ(w.numerators.size(), w.fractions.size());
  ASSERT_EQ(w.values.size(), w.fractions.size());
  mpz_class common = w.denominator;
  mpq_class sum = 0;
  mpq_class squares = 0;
  for (int i = 0; i < r.np; ++i) {
    ASSERT_EQ(w.fractions[i], fraction(w.numerators[i], w.denominator)) << "w(" << i + 1 << ")";
    ASSERT_EQ(w.values[i], to_double(w.fractions[i])) << "w(" << i + 1 << ")";
    mpz_gcd(common.get_mpz_t(), common.get_mpz_t(), w.numerators[i].get_mpz_t());
    sum += w.fractions[i];
    squares += w.fractions[i] * w.fractions[i];
  }
  EXPECT_EQ(common, 1) << "the denominator is not the least";
  EXPECT_EQ(w.sum, sum);
  EXPECT_EQ(w.squared_norm, squares);
  EXPECT_EQ(w.norm, sqrt_to_double(squares));

  EXPECT_TRUE(values_of_a_polynomial_of_the_degree(r, w));
  const int exact_up_to = w.exact_degree.value_or(r.degree + 2);
  EXPECT_GE(exact_up_to, r.degree);
  for (int n = 0; n <= exact_up_to; ++n) {
    ASSERT_EQ(error_for_power(r, w, n), 0) << "for X^" << n;
  }
  if (w.exact_degree) {
    const mpq_class leading = error_for_power(r, w, *w.exact_degree + 1);
    EXPECT_NE(leading, 0);
    EXPECT_EQ(w.leading_error, leading);
  } else {
    EXPECT_EQ(w.leading_error, 0);
  }
}

inline void expect_least_squares(const Request& r, Tables& tables) {
  const Result result = weights(r, tables);
  ASSERT_TRUE(result.weights) << describe(r) << ": " << result.error;
  expect_least_squares(r, *result.weights);
}

}  // namespace talmo::exact::testing
