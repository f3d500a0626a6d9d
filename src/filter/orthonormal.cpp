/*
 * Makes each polynomial from the one before it: multiplies by the scaled sample, subtracts the
 * projections on earlier ones of its parity, and divides by the 2-norm. The Chebyshev coefficients
 * take the same factors, so both forms stay one polynomial. The degree must be below np, as np
 * points carry at most np independent polynomials.
 */
#include "orthonormal.h"

#include <cmath>
#include <cstddef>

#include "kernel.h"

namespace talmo::filter {

std::vector<Column> orthonormal(int np, int degree, std::vector<Chebyshev>* chebyshev) {
  const auto m = static_cast<std::size_t>(np);
  Column u(m);
  for (std::size_t j = 0; j < m; ++j) u[j] = scaled_sample(np, j);
  std::vector<Column> q;
  Column v(m, 1.0);
  Chebyshev f{1.0};  // v's polynomial, when asked for
  for (int k = 0; k <= degree; ++k) {
    if (k > 0) {
      for (std::size_t j = 0; j < m; ++j) v[j] = u[j] * q.back()[j];
      if (chebyshev) f = times_u(chebyshev->back());
    }
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = k - 2; i >= 0; i -= 2) {
        const Column& p = q[static_cast<std::size_t>(i)];
        const double c = dot(p.data(), m, v.data());
        for (std::size_t j = 0; j < m; ++j) v[j] -= c * p[j];
        if (chebyshev) {
          // Taken by index, so chebyshev has to be empty on entry for its element i to belong to
          // q[i].
          const Chebyshev& g = (*chebyshev)[static_cast<std::size_t>(i)];
          for (std::size_t l = 0; l < g.size(); ++l) f[l] -= c * g[l];
        }
      }
    }
    const double norm = std::sqrt(dot(v.data(), m, v.data()));
    for (double& e : v) e /= norm;
    q.push_back(v);
    if (chebyshev) {
      for (double& e : f) e /= norm;
      chebyshev->push_back(f);
    }
  }
  return q;
}

}  // namespace talmo::filter
