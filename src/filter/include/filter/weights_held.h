// How many weights a filter's plan holds, for the callers that keep filters.
#pragma once

#include <cstddef>

#include "filter/edge_modes.h"
#include "talmo/filter.hpp"

namespace talmo::filter {

// Up to this NP the fitted edges keep their rows, NP - 1 of NP doubles; above
// it those of a value keep none: the first and last windows are projected
// on an orthonormal basis of the polynomials of the degree on the window's
// samples, whose fit at each edge sample is the output. Its memory is
// (degree + 1) · NP doubles, 0.3 MB at NP 10001, degree 3, instead of 800 MB.
inline constexpr int ROWS_UP_TO_NP = 1001;

// Whether the edges are fitted by projection on that basis rather than by rows.
constexpr bool edges_projected(talmo_edges edges, int nd, int np) {
  const EdgeMode* mode = edge_mode(edges);
  return mode != nullptr && mode->fitted && nd == 0 && np > ROWS_UP_TO_NP;
}

// The doubles of a design's weights, to a row: the centre row (NP + 1 for a
// step of the running integral) and, with fitted edges, the basis or a row
// for each place of the window (but the centre's, at a whole position).
constexpr std::size_t weights_held(const talmo_filter_design& d) {
  const auto np = static_cast<std::size_t>(d.np);
  const std::size_t centre = d.nd < 0 ? np + 1 : np;
  const EdgeMode* mode = edge_mode(d.edges);
  if (mode == nullptr || !mode->fitted) return centre;
  if (edges_projected(d.edges, d.nd, d.np)) return centre + static_cast<std::size_t>(d.degree + 1) * np;
  return centre + np * np;
}

}  // namespace talmo::filter
