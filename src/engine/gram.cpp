// The Gram polynomials of the points 1..NP and the binomial coefficients
// they are summed with.
#include "arithmetic/extended.h"
#include "engine/engine.h"

namespace talmo::engine {

double GRAMPL(const std::int16_t& NP, const std::int16_t& K, const double& X) {
  double r = 1.0;
  if (K == 0) return r;
  // Degree NP and above is never asked for: its last factor would divide by
  // zero. Such a polynomial vanishes at every point 1..NP.
  if (K >= NP) return 0.0;
  double shifted = X;
  int remaining = NP;
  double t = 1.0;
  for (int l = 1; l <= K; ++l) {
    shifted = static_cast<double>(static_cast<long double>(shifted) - 1);
    --remaining;
    t = static_cast<double>(-(static_cast<long double>(t) * shifted / remaining));
    const auto order = static_cast<std::int16_t>(l);
    const auto upper = static_cast<std::int16_t>(K + l);
    const double c1 = BINOM(K, order);
    const double c2 = BINOM(upper, order);
    r = static_cast<double>(static_cast<long double>(c1) * c2 * t + r);
  }
  return r;
}

double BINOM(const std::int16_t& N, const std::int16_t& M) {
  // Never asked for: there is no way of choosing M of N things.
  if (M < 0 || M > N) return 0.0;
  double r = 1.0;
  if (M == 0 || N == 1) return r;
  for (int i = 1; i <= M; ++i) {
    r = static_cast<double>(static_cast<long double>(N - i + 1) * r / i);
  }
  return r;
}

}  // namespace talmo::engine
