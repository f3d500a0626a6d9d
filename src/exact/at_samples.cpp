// With u = 2x - np - 1, the Gram polynomials' leading coefficients growing by
// (2d + 1)/(d + 1) from t_d to t_(d+1), and h_d = |t_d|², the weight of
// sample i in the value at x is
//     K(i, x) = C·f(u)/(u_i - u),   C = (d + 1)/((2d + 1)·h_d),
//     f(u) = t_(d+1)(u_i)·t_d(u) - t_d(u_i)·t_(d+1)(u).
// Its r-th derivative in u at u_x, by Leibniz's rule with
// (1/(u_i - u))^(n) = n!/(u_i - u)^(n+1) and f's Taylor coefficients F[m] at u_x:
//     r!·C·(sum over m <= r of F[m]·δ^m) / δ^(r+1),   δ = u_i - u_x,
// and on the diagonal, where f(u_x) = 0 and so K = -C·(sum over n >= 1 of F[n]·(u - u_x)^(n-1)):
//     -r!·C·F[r+1].
// d/dx = 2·d/du. With s_k = k!·t_k,
//     F[m] = ((d + 1)·t_(d+1)(i)·S_d[m] - t_d(i)·S_(d+1)[m])/(d + 1)!,
// and norms[d] = d!·h_d, so that every weight is
//     K·N/δ^(r+1)  (the diagonal: -K·N),   K = r!·2^r/((2d + 1)·norms[d]),
// N a whole number: no sum over the degrees at all.
#include "at_samples.h"

#include <cstdlib>

#include "gram.h"
#include "points.h"
#include "rounding.h"

namespace talmo::exact {
namespace {

// sum over m < count of c[m]·δ^m, by Horner's rule.
void horner(const std::vector<mpz_class>& c, std::size_t count, long delta, mpz_class& sum) {
  sum = 0;
  for (std::size_t m = count; m-- > 0;) {
    mpz_mul_si(sum.get_mpz_t(), sum.get_mpz_t(), delta);
    sum += c[m];
  }
}

}  // namespace

bool at_a_sample(const Request& r, const Operation& op) {
  return !r.at_points() && !op.integral && op.at.get_den() == 1 && op.at >= 1 && op.at <= r.np;
}

std::vector<double> sample_doubles(const Request& r, const Operation& op, const mpq_class& scale,
                                   Tables& tables) {
  const int np = r.np;
  const int d = r.degree;
  const int order = op.order;
  std::vector<double> values(static_cast<std::size_t>(np), 0.0);
  if (order > d) return values;  // the derivative of a polynomial of lower degree
  const Grid& grid = TablesAccess::impl(tables).pair(np, d);
  const long x = op.at.get_num().get_si();
  const TaylorPair taylor = taylor_pair(np, d, 2 * x - np - 1, order + 2);
  mpz_class factorial;
  mpz_fac_ui(factorial.get_mpz_t(), static_cast<unsigned long>(order));
  mpq_class k(factorial << order, grid.norms[static_cast<std::size_t>(d)] * (2 * d + 1));
  k *= power(r.spacing, spacing_exponent(r)) * scale;
  k.canonicalize();
  const auto count = static_cast<std::size_t>(order) + 1;
  const auto up = static_cast<unsigned long>(d) + 1;
  // Off the diagonal N = G·(t_(d+1)(i)·A(δ) - t_d(i)·B(δ)), the coefficients
  // of A and B those of (d + 1)·S_d and S_(d+1) divided by their greatest
  // common divisor G, which goes into K: shorter products at every sample.
  std::vector<mpz_class> low(taylor.low.begin(), taylor.low.begin() + static_cast<long>(count));
  std::vector<mpz_class> high(taylor.high.begin(), taylor.high.begin() + static_cast<long>(count));
  mpz_class common = 0;
  for (mpz_class& c : low) {
    c *= up;
    mpz_gcd(common.get_mpz_t(), common.get_mpz_t(), c.get_mpz_t());
  }
  for (const mpz_class& c : high) mpz_gcd(common.get_mpz_t(), common.get_mpz_t(), c.get_mpz_t());
  if (common == 0) common = 1;
  for (mpz_class& c : low) mpz_divexact(c.get_mpz_t(), c.get_mpz_t(), common.get_mpz_t());
  for (mpz_class& c : high) mpz_divexact(c.get_mpz_t(), c.get_mpz_t(), common.get_mpz_t());
  mpq_class off = k * common;
  off.canonicalize();
  const bool low_odd = d % 2 != 0;  // t_k(np + 1 - i) = (-1)^k·t_k(i)
  RoundingScratch scratch;
  mpz_class a, b, n, divisor, step;
  for (int i = 1; i <= np; ++i) {
    const bool mirrored = i > grid.half;
    const auto j = static_cast<std::size_t>(mirrored ? np - i : i - 1);
    const long delta = 2L * (i - x);
    const mpq_class& factor = delta == 0 ? k : off;
    if (delta == 0) {
      a = taylor.low[count] * up;
      b = taylor.high[count];
    } else {
      horner(low, count, delta, a);
      horner(high, count, delta, b);
    }
    // n = t_(d+1)(i)·a - t_d(i)·b, the signs of the mirrored half apart
    mpz_mul(n.get_mpz_t(), grid.pair_high[j].get_mpz_t(), a.get_mpz_t());
    if (mirrored && !low_odd) n = -n;  // t_(d+1) is odd when t_d is even
    mpz_mul(b.get_mpz_t(), grid.pair_low[j].get_mpz_t(), b.get_mpz_t());
    if (mirrored && low_odd) b = -b;
    n -= b;
    n *= factor.get_num();
    divisor = factor.get_den();
    if (delta == 0) {
      n = -n;
    } else {
      mpz_ui_pow_ui(step.get_mpz_t(), static_cast<unsigned long>(std::labs(delta)), count);
      divisor *= step;
      if (delta < 0 && count % 2 != 0) n = -n;
    }
    values[static_cast<std::size_t>(i) - 1] = to_double(n, divisor, scratch);
  }
  return values;
}

}  // namespace talmo::exact
