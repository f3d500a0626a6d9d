// Each output of an uneven or gappy series is its own window's fit, at its
// own abscissa. The window's points are centred on that abscissa and scaled
// by the farthest, u = (t - t0)/s in [-1, 1], so that the output is what the
// polynomials give at u = 0. Orthonormal vectors q_k at the points (in the
// fit weights' inner product) come from u·q_(k-1) orthogonalised twice
// against all before it; their polynomials' coefficients follow the same
// steps. Then
//     value = sum over k of L(q_k)·<y, q_k>,   variance = sum of L(q_k)²
// with L the derivative of the order at u = 0 (order!·coefficient, / s^order).
#include "uneven.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace talmo::filter {
namespace {

double dot(const double* a, const double* b, const double* w, std::size_t n) {
  double sum = 0;
  for (std::size_t j = 0; j < n; ++j) sum += w[j] * a[j] * b[j];
  return sum;
}

}  // namespace

WindowFit fit_window(const double* t, const double* y, const double* w, std::size_t n,
                     double t0, int degree, int order, bool from_residuals, FitScratch& s) {
  const auto d = static_cast<std::size_t>(degree);
  const std::size_t m = d + 1;
  double scale = 0;
  for (std::size_t j = 0; j < n; ++j) scale = std::max(scale, std::abs(t[j] - t0));
  if (scale == 0) scale = 1;
  s.u.resize(n);
  s.q.resize(m * n);  // every element is written before it is read
  s.coef.assign(m * m, 0.0);
  for (std::size_t j = 0; j < n; ++j) s.u[j] = (t[j] - t0) / scale;
  if (!w) s.w.assign(n, 1.0);
  const double* wt = w ? w : s.w.data();
  WindowFit fit;
  fit.used = n;
  double fact = 1;
  for (int i = 2; i <= order; ++i) fact *= i;
  const double factor = fact / std::pow(scale, order);
  for (std::size_t k = 0; k < m; ++k) {
    double* q = &s.q[k * n];
    double* c = &s.coef[k * m];
    if (k == 0) {
      for (std::size_t j = 0; j < n; ++j) q[j] = 1;
      c[0] = 1;
    } else {
      const double* before = &s.q[(k - 1) * n];
      const double* cb = &s.coef[(k - 1) * m];
      for (std::size_t j = 0; j < n; ++j) q[j] = s.u[j] * before[j];
      for (std::size_t i = 0; i + 1 < m; ++i) c[i + 1] = cb[i];
      for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < k; ++i) {
          const double* qi = &s.q[i * n];
          const double* ci = &s.coef[i * m];
          const double r = dot(q, qi, wt, n);
          for (std::size_t j = 0; j < n; ++j) q[j] -= r * qi[j];
          for (std::size_t l = 0; l < m; ++l) c[l] -= r * ci[l];
        }
      }
    }
    const double norm = std::sqrt(dot(q, q, wt, n));
    for (std::size_t j = 0; j < n; ++j) q[j] /= norm;
    for (std::size_t l = 0; l < m; ++l) c[l] /= norm;
    const double image = order <= degree ? c[static_cast<std::size_t>(order)] * factor : 0.0;
    fit.value += image * dot(y, q, wt, n);
    fit.variance += image * image;
  }
  if (from_residuals) {
    if (n <= m) {
      fit.variance = std::numeric_limits<double>::quiet_NaN();
      return fit;
    }
    // The residual is y less its projection on the q_k.
    s.y.assign(y, y + n);
    for (std::size_t k = 0; k < m; ++k) {
      const double* q = &s.q[k * n];
      const double r = dot(s.y.data(), q, wt, n);
      for (std::size_t j = 0; j < n; ++j) s.y[j] -= r * q[j];
    }
    fit.variance *= dot(s.y.data(), s.y.data(), wt, n) / static_cast<double>(n - m);
  }
  return fit;
}

}  // namespace talmo::filter
