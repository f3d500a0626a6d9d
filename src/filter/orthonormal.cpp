#include "orthonormal.h"

#include <cmath>
#include <cstddef>

#include "kernel.h"

namespace talmo::filter {

std::vector<Column> orthonormal(int np, int degree) {
  const auto m = static_cast<std::size_t>(np);
  const double half = (np - 1) / 2.0;
  Column u(m);
  for (std::size_t j = 0; j < m; ++j) u[j] = (static_cast<double>(j) - half) / half;
  std::vector<Column> q;
  Column v(m, 1.0);
  for (int k = 0; k <= degree; ++k) {
    if (k > 0) {
      for (std::size_t j = 0; j < m; ++j) v[j] = u[j] * q.back()[j];
    }
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = k - 2; i >= 0; i -= 2) {
        const Column& p = q[static_cast<std::size_t>(i)];
        const double c = dot(p.data(), m, v.data());
        for (std::size_t j = 0; j < m; ++j) v[j] -= c * p[j];
      }
    }
    const double norm = std::sqrt(dot(v.data(), m, v.data()));
    for (double& e : v) e /= norm;
    q.push_back(v);
  }
  return q;
}

}  // namespace talmo::filter
