// How many weights a filter's plan holds, for the callers that keep filters.
#pragma once

#include <cstddef>

#include "filter/edge_modes.h"
#include "talmo/filter.hpp"

namespace talmo::filter {

// Up to this NP the fitted edges keep their rows, NP - 1 of NP doubles; above
// it they keep none: the first and last windows are projected on an
// orthonormal basis of the polynomials of the degree on the window's
// samples, and each edge output is taken from that fit: its value or
// derivative at the output's sample, or its integral over the spacing before
// it. Its memory is (degree + 1) · NP doubles, 0.3 MB at NP 10001, degree 3,
// instead of 800 MB.
inline constexpr int ROWS_UP_TO_NP = 1001;

// A derivative or an integral is taken from the fit's coefficients in the
// Chebyshev polynomials, whose rounding counts the more the polynomials of
// the degree swing between the samples beyond their values at them: their
// coefficients' magnitudes summed, over their largest at the samples, come
// to about 9 at degree² = 10·NP, 650 at 20·NP, 6.6·10^4 at 30·NP, 10^11 at
// 60·NP, NP 1002 to 5001 alike (5·10^47 at degree 673 of NP 2001). Up to
// 20·NP the error stays below 1e-13 of the sum of |weight · sample| on the
// tested series (within NP · 2^-52 of it at 30·NP, beyond it at 45·NP);
// beyond 20·NP such edges keep their rows. Every degree of NP 10001 (265 at
// most) is within it.
inline constexpr int SQUARED_DEGREE_PER_POINT = 20;

// Whether the edges are fitted by projection on that basis rather than by rows.
constexpr bool edges_projected(talmo_edges edges, int nd, int np, int degree) {
  const EdgeMode* mode = edge_mode(edges);
  return mode != nullptr && mode->fitted && np > ROWS_UP_TO_NP &&
         (nd == 0 || static_cast<long long>(degree) * degree <=
                         static_cast<long long>(SQUARED_DEGREE_PER_POINT) * np);
}

// The doubles of a design's weights, to a row: the centre row (NP + 1 for a
// step of the running integral) and, with fitted edges, the basis or a row
// for each place of the window (but the centre's, at a whole position).
constexpr std::size_t weights_held(const talmo_filter_design& d) {
  const auto np = static_cast<std::size_t>(d.np);
  const std::size_t centre = d.nd < 0 ? np + 1 : np;
  const EdgeMode* mode = edge_mode(d.edges);
  if (mode == nullptr || !mode->fitted) return centre;
  if (edges_projected(d.edges, d.nd, d.np, d.degree)) {
    // The basis, and beside it for a derivative or an integral the Chebyshev
    // coefficients of each of its polynomials.
    const std::size_t terms = static_cast<std::size_t>(d.degree) + 1;
    return centre + terms * np + (d.nd == 0 ? 0 : terms * (terms + 1) / 2);
  }
  return centre + np * np;
}

}  // namespace talmo::filter
