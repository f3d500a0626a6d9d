// The operation applied to every s_k at once, from the Taylor coefficients
// of s_k about the point u0 where it is taken. With
//     s_k(u0 + δ·τ) = sum over j of T_k[j]·τ^j,
// the recurrence of s_k gives
//     T_(k+1)[j] = (2k + 1)·(u0·T_k[j] + δ·T_k[j-1]) - β_k·T_(k-1)[j],
// the value is T_k[0], the r-th derivative (δ = 1) r!·T_k[r], and the
// integral over [u0, u0 + δ] is δ·sum over j of T_k[j]/(j + 1). With
// u0 = p/q and δ = pδ/qδ, U_k[j] = q^(k-j)·qδ^j·T_k[j] are whole numbers:
//     U_(k+1)[j] = (2k + 1)·(p·U_k[j] + pδ·U_k[j-1]) - β_k·q²·U_(k-1)[j].
// The sample number x is u = 2x - np - 1, so d/dx = 2·d/du and dx = du/2.
#include "functional.h"

#include <algorithm>
#include <utility>

#include "gram.h"

namespace talmo::exact {
namespace {

mpz_class power(const mpz_class& base, int exponent) {
  mpz_class p;
  mpz_pow_ui(p.get_mpz_t(), base.get_mpz_t(), static_cast<unsigned long>(exponent));
  return p;
}

mpz_class factorial(int n) {
  mpz_class f;
  mpz_fac_ui(f.get_mpz_t(), static_cast<unsigned long>(n));
  return f;
}

// Runs the recurrence of U_k[0..width) for k = 0..degree and hands each U_k
// to take(k, U_k).
template <class Take>
void taylor(int np, int degree, const mpq_class& u0, const mpq_class& step, int width, Take take) {
  const mpz_class& p = u0.get_num();
  const mpz_class q2 = u0.get_den() * u0.get_den();
  const mpz_class& p_step = step.get_num();
  const auto w = static_cast<std::size_t>(width);
  std::vector<mpz_class> before(w);
  std::vector<mpz_class> now(w);
  std::vector<mpz_class> next(w);
  now[0] = 1;
  take(0, now);
  mpz_class shrink;
  for (int k = 0; k < degree; ++k) {
    shrink = q2 * gram_beta(np, k);
    const std::size_t top = std::min(w, static_cast<std::size_t>(k) + 2);
    for (std::size_t j = 0; j < top; ++j) {
      mpz_class& t = next[j];
      mpz_mul(t.get_mpz_t(), p.get_mpz_t(), now[j].get_mpz_t());
      if (j > 0) mpz_addmul(t.get_mpz_t(), p_step.get_mpz_t(), now[j - 1].get_mpz_t());
      mpz_mul_ui(t.get_mpz_t(), t.get_mpz_t(), 2UL * k + 1);
      mpz_submul(t.get_mpz_t(), shrink.get_mpz_t(), before[j].get_mpz_t());
    }
    std::swap(before, now);
    std::swap(now, next);
    take(k + 1, now);
  }
}

// q^0..q^degree, or none when q is 1.
std::vector<mpz_class> powers(const mpz_class& q, int degree) {
  std::vector<mpz_class> p;
  if (q == 1) return p;
  p.resize(static_cast<std::size_t>(degree) + 1);
  p[0] = 1;
  for (int m = 1; m <= degree; ++m) p[m] = p[m - 1] * q;
  return p;
}

void scale(mpz_class& z, const std::vector<mpz_class>& powers, int m) {
  if (!powers.empty()) z *= powers[m];
}

GramImages derivative_images(const Operation& op, int np, int degree) {
  const int r = op.order;
  GramImages images{std::vector<mpz_class>(static_cast<std::size_t>(degree) + 1), 0};
  if (r > degree) return images;
  const mpq_class u0 = 2 * op.at - (np + 1);
  const std::vector<mpz_class> q = powers(u0.get_den(), degree);
  taylor(np, degree, u0, 1, r + 1, [&](int k, const std::vector<mpz_class>& u) {
    if (k < r) return;
    images.numerators[k] = u[r];
    scale(images.numerators[k], q, degree - k);
  });
  // T_k[r] = U_k[r]/q^(k-r) = numerators[k]/q^(degree-r)
  images.factor = mpq_class(mpz_class(1) << r) * factorial(r) / power(u0.get_den(), degree - r);
  images.factor.canonicalize();
  return images;
}

GramImages integral_images(const Operation& op, int np, int degree) {
  GramImages images{std::vector<mpz_class>(static_cast<std::size_t>(degree) + 1), 0};
  if (op.at == op.to) return images;
  const mpq_class u0 = 2 * op.at - (np + 1);
  const mpq_class step = 2 * (op.to - op.at);
  const mpz_class& q = u0.get_den();
  const mpz_class& q_step = step.get_den();
  mpz_class lcm = 1;
  for (int j = 2; j <= degree + 1; ++j)
    mpz_lcm_ui(lcm.get_mpz_t(), lcm.get_mpz_t(), static_cast<unsigned long>(j));
  // T_k[j]/(j + 1) = U_k[j]·weight[j]·q^(degree-k) / (q^degree·qδ^degree·lcm)
  std::vector<mpz_class> weight(static_cast<std::size_t>(degree) + 1);
  for (int j = 0; j <= degree; ++j) {
    weight[j] = lcm / (j + 1) * power(q, j) * power(q_step, degree - j);
  }
  const std::vector<mpz_class> qs = powers(q, degree);
  taylor(np, degree, u0, step, degree + 1, [&](int k, const std::vector<mpz_class>& u) {
    mpz_class& sum = images.numerators[k];
    for (int j = 0; j <= k; ++j)
      mpz_addmul(sum.get_mpz_t(), u[j].get_mpz_t(), weight[j].get_mpz_t());
    scale(sum, qs, degree - k);
  });
  // dx = du/2 and the integral over τ in [0, 1] is δ times: (to - at) in all.
  images.factor = (op.to - op.at) / (op.divisor * power(q, degree) * power(q_step, degree) * lcm);
  images.factor.canonicalize();
  return images;
}

}  // namespace

mpq_class power(const mpq_class& base, int exponent) {
  const int e = exponent < 0 ? -exponent : exponent;
  mpz_class num = power(base.get_num(), e);
  mpz_class den = power(base.get_den(), e);
  if (exponent < 0) std::swap(num, den);
  mpq_class q(num, den);
  q.canonicalize();  // only for the sign, when the base is negative
  return q;
}

mpq_class Operation::of_power(int n) const {
  if (integral) {
    mpq_class r = (power(to, n + 1) - power(at, n + 1)) / ((n + 1) * divisor);
    r.canonicalize();
    return r;
  }
  if (order > n) return 0;
  mpz_class falling = 1;
  for (int i = 0; i < order; ++i) falling *= n - i;
  return falling * power(at, n - order);
}

TaylorPair taylor_pair(int np, int degree, long u0, int width) {
  TaylorPair pair;
  taylor(np, degree + 1, u0, 1, width, [&](int k, const std::vector<mpz_class>& t) {
    if (k == degree) pair.low = t;
    if (k == degree + 1) pair.high = t;
  });
  return pair;
}

GramImages gram_images(const Operation& operation, int np, int degree) {
  return operation.integral ? integral_images(operation, np, degree)
                            : derivative_images(operation, np, degree);
}

}  // namespace talmo::exact
