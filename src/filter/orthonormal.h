// The orthonormal polynomials of a degree on a window's equally spaced
// samples, in doubles.
#pragma once

#include <cstddef>
#include <vector>

#include "chebyshev.h"

namespace talmo::filter {

using Column = std::vector<double>;

// Sample j (0 to np - 1) of a window scaled to [-1, 1], as the polynomials
// below take it.
inline double scaled_sample(int np, std::size_t j) {
  const double half = (np - 1) / 2.0;
  return (static_cast<double>(j) - half) / half;
}

// The orthonormal polynomials q_0..q_degree on a window's np points, q[k][j]
// being q_k at sample j. The points are centred on 0, so q_k has the parity
// of k and is orthogonal to the other parity exactly: each is made
// orthogonal to those of its own parity only, twice over, which keeps the
// odd ones exactly 0 at the middle sample of an odd window. With chebyshev,
// each q_k's Chebyshev coefficients in the scaled samples go there too, made
// by the same steps.
std::vector<Column> orthonormal(int np, int degree, std::vector<Chebyshev>* chebyshev = nullptr);

}  // namespace talmo::filter
