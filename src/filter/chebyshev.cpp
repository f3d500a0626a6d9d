#include "chebyshev.h"

#include <cstddef>

namespace talmo::filter {

Chebyshev times_u(const Chebyshev& f) {
  Chebyshev g(f.size() + 1, 0.0);
  for (std::size_t l = 0; l < f.size(); ++l) {
    if (l == 0) {
      g[1] += f[0];
    } else {
      g[l + 1] += f[l] / 2;
      g[l - 1] += f[l] / 2;
    }
  }
  return g;
}

// T_l' = 2l·(T_{l-1} + T_{l-3} + ...), the T_0 term halved: from the top,
// d_{l-1} = d_{l+1} + 2l·c_l.
Chebyshev derivative(const Chebyshev& f, double scale) {
  if (f.size() <= 1) return {};
  const std::size_t n = f.size() - 1;
  Chebyshev d(n + 2, 0.0);
  for (std::size_t l = n; l >= 1; --l) d[l - 1] = d[l + 1] + 2 * static_cast<double>(l) * f[l];
  d[0] /= 2;
  d.resize(n);
  for (double& c : d) c *= scale;
  return d;
}

// ∫T_0 = T_1, ∫T_1 = T_2/4, ∫T_l = T_{l+1}/(2(l+1)) - T_{l-1}/(2(l-1)).
Chebyshev antiderivative(const Chebyshev& f) {
  const std::size_t n = f.size();
  Chebyshev g(n + 1, 0.0);
  const auto at = [&](std::size_t l) { return l < n ? f[l] : 0.0; };
  for (std::size_t l = 1; l <= n; ++l) {
    g[l] = l == 1 ? at(0) - at(2) / 2 : (at(l - 1) - at(l + 1)) / (2 * static_cast<double>(l));
  }
  return g;
}

// With b = a + width, T_{l+1}(b) - T_{l+1}(a) = 2b·D_l + 2·width·T_l(a) -
// D_{l-1}, D_l being the difference at l: the differences grow from the
// width, never from two large values cancelling.
double integral_over(const Chebyshev& g, double a, double width) {
  const double b = a + width;
  double t_before = 1;  // T_{l-1}(a), T_l(a)
  double t = a;
  double d_before = 0;  // D_{l-1}, D_l
  double d = width;
  double sum = 0;
  for (std::size_t l = 1; l < g.size(); ++l) {
    sum += g[l] * d;
    const double d_next = 2 * b * d + 2 * width * t - d_before;
    const double t_next = 2 * a * t - t_before;
    d_before = d;
    d = d_next;
    t_before = t;
    t = t_next;
  }
  return sum;
}

double value_at(const Chebyshev& f, double u) {
  double b1 = 0;
  double b2 = 0;
  for (std::size_t l = f.size(); l-- > 1;) {
    const double b = 2 * u * b1 - b2 + f[l];
    b2 = b1;
    b1 = b;
  }
  return f.empty() ? 0.0 : u * b1 - b2 + f[0];
}

}  // namespace talmo::filter
