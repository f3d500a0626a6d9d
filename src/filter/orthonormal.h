// The orthonormal polynomials of a degree on a window's equally spaced
// samples, in doubles.
#pragma once

#include <vector>

namespace talmo::filter {

using Column = std::vector<double>;

// The orthonormal polynomials q_0..q_degree on a window's np points, q[k][j]
// being q_k at sample j. The points are centred on 0, so q_k has the parity
// of k and is orthogonal to the other parity exactly: each is made
// orthogonal to those of its own parity only, twice over, which keeps the
// odd ones exactly 0 at the middle sample of an odd window.
std::vector<Column> orthonormal(int np, int degree);

}  // namespace talmo::filter
