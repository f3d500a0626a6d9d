// Each finite double is m·2^e with m a whole number of at most 53 bits, so a
// dot product with numerators over one denominator is one whole number, the
// sum of numerator·m shifted to the lowest e, over the denominator.
#include "exact_sum.h"

#include <gmpxx.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "chebyshev.h"
#include "kernel.h"
#include "orthonormal.h"
#include "talmo/exact.hpp"

namespace talmo::filter {
namespace {

constexpr int MANTISSA_BITS = 53;

// 2^RESCALE is above CONDITIONED: a row of a smaller 1-norm summed over
// samples scaled by 2^-RESCALE stays below the largest double at every step.
constexpr int RESCALE = 11;
static_assert(CONDITIONED < (1 << RESCALE));

bool all_finite(const double* x, std::size_t m) {
  return std::all_of(x, x + m, [](double v) { return std::isfinite(v); });
}

double exact_dot(const ExactRow& row, const double* x) {
  const std::size_t m = row.numerators.size();
  int lowest = INT_MAX;
  for (std::size_t k = 0; k < m; ++k) {
    int e = 0;
    if (x[k] != 0) {
      std::frexp(x[k], &e);
      lowest = std::min(lowest, e - MANTISSA_BITS);
    }
  }
  if (lowest == INT_MAX) return 0;
  mpz_class sum;
  mpz_class term;
  for (std::size_t k = 0; k < m; ++k) {
    if (x[k] == 0) continue;
    int e = 0;
    const double f = std::frexp(x[k], &e);
    term = static_cast<long>(std::ldexp(f, MANTISSA_BITS));  // exact
    term <<= static_cast<mp_bitcnt_t>(e - MANTISSA_BITS - lowest);
    mpz_addmul(sum.get_mpz_t(), row.numerators[k].get_mpz_t(), term.get_mpz_t());
  }
  mpz_class denominator = row.denominator;
  if (lowest >= 0) {
    sum <<= static_cast<mp_bitcnt_t>(lowest);
  } else {
    denominator <<= static_cast<mp_bitcnt_t>(-lowest);
  }
  return exact::to_doubles({sum}, denominator).front();
}

// The kernel's sum at a scale that cannot overflow, and back.
double rescaled_dot(const std::vector<double>& w, const double* x) {
  std::vector<double> scaled(x, x + w.size());
  for (double& v : scaled) v = std::ldexp(v, -RESCALE);
  return std::ldexp(dot(w.data(), w.size(), scaled.data()), RESCALE);
}

}  // namespace

double row_sum(const std::vector<double>& w, const std::optional<ExactRow>& exact, const double* x) {
  const bool finite = all_finite(x, w.size());
  if (exact && finite && one_norm(w) > CONDITIONED) return exact_dot(*exact, x);
  const double sum = dot(w.data(), w.size(), x);
  if (std::isfinite(sum) || !finite) return sum;
  return exact ? exact_dot(*exact, x) : rescaled_dot(w, x);
}

namespace {

// The fit of x projected on the basis, as its Chebyshev coefficients.
Chebyshev fit_of(const Plan& plan, const double* x) {
  const auto np = static_cast<std::size_t>(plan.np);
  Chebyshev f(plan.basis.size(), 0.0);
  for (std::size_t k = 0; k < plan.basis.size(); ++k) {
    const double a = dot(plan.basis[k].data(), np, x);
    const Chebyshev& q = plan.chebyshev[k];
    for (std::size_t l = 0; l < q.size(); ++l) f[l] += a * q[l];
  }
  return f;
}

// The fit of x projected on the basis at the edge's outputs, from the
// window's sample `from` on: its value or derivative there, or its integral
// over the spacing before it, in the spacing's units as the rows are.
std::vector<double> projected(const Plan& plan, std::size_t from, std::size_t count,
                              const double* x) {
  const auto np = static_cast<std::size_t>(plan.np);
  std::vector<double> y(count, 0.0);
  if (plan.chebyshev.empty()) {
    for (const std::vector<double>& p : plan.basis) {
      const double a = dot(p.data(), np, x);
      for (std::size_t j = 0; j < count; ++j) y[j] += a * p[from + j];
    }
    return y;
  }
  // The samples, and the abscissae, in a unit of the scaled samples.
  const double half = (plan.np - 1) / 2.0;
  const double unit = half * plan.spacing;
  Chebyshev f = fit_of(plan, x);
  if (plan.running) {
    const Chebyshev g = antiderivative(f);
    for (std::size_t j = 0; j < count; ++j) {
      y[j] = integral_over(g, scaled_sample(plan.np, from + j - 1), 1 / half) * unit;
    }
    return y;
  }
  for (int d = 0; d < plan.nd; ++d) f = derivative(f, 1 / unit);
  for (std::size_t j = 0; j < count; ++j) y[j] = value_at(f, scaled_sample(plan.np, from + j));
  return y;
}

}  // namespace

std::vector<double> edge_outputs(const Plan& plan, bool tail, const double* x) {
  if (plan.basis.empty()) {
    const auto& rows = tail ? plan.tail : plan.head;
    const auto& exact = tail ? plan.exact_tail : plan.exact_head;
    std::vector<double> y(rows.size());
    for (std::size_t j = 0; j < rows.size(); ++j) y[j] = row_sum(rows[j], exact[j], x);
    return y;
  }
  const auto np = static_cast<std::size_t>(plan.np);
  // A step of the running integral ends at its sample.
  const std::size_t count = tail ? plan.tail_fit : plan.head_fit;
  const std::size_t from = tail ? np - count : plan.first();
  std::vector<double> y = projected(plan, from, count, x);
  const bool finite = std::all_of(y.begin(), y.end(), [](double v) { return std::isfinite(v); });
  if (finite || !all_finite(x, np)) return y;
  // Finite samples whose sums overflowed: again at a scale that cannot.
  std::vector<double> scaled(x, x + np);
  for (double& v : scaled) v = std::ldexp(v, -RESCALE);
  y = projected(plan, from, count, scaled.data());
  for (double& v : y) v = std::ldexp(v, RESCALE);
  return y;
}

bool centre_exact(const Plan& plan) {
  return plan.exact_centre && one_norm(plan.centre) > CONDITIONED;
}

void settle(const Plan& plan, const double* x, std::size_t n, double* y) {
  settle(plan, centre_exact(plan), x, n, y);
}

void settle(const Plan& plan, bool exactly, const double* x, std::size_t n, double* y) {
  for (std::size_t j = 0; j < n; ++j) {
    if (exactly || !std::isfinite(y[j])) {
      y[j] = row_sum(plan.centre, plan.exact_centre, x + j);
    }
  }
}

}  // namespace talmo::filter
