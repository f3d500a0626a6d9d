// What the edge modes ask of the filter: where the samples beyond the ends
// of a series come from, which modes take their own rows at the ends and
// which need the last samples first, and how many first samples decide the
// start. The modes themselves are listed in filter/edge_modes.h.
#pragma once

#include <cstddef>

#include "filter/edge_modes.h"
#include "talmo/filter.hpp"

namespace talmo::filter {

// Of a valid mode (make_plan refuses the others).
inline bool fitted(talmo_edges edges) { return edge_mode(edges)->fitted; }
inline bool needs_tail(talmo_edges edges) { return edge_mode(edges)->needs_tail; }

// How many samples a series must have for the start of its extension to be
// what it will be however the series goes on: a fit's first rows take a
// whole window; a mirror reflects off the far end of a series no longer
// than the filling before it (left samples), and a wrap's tail may be that
// short; the others need the first sample only.
inline std::size_t start_samples(talmo_edges edges, std::size_t np, std::size_t left) {
  if (fitted(edges)) return np;
  if (edges == TALMO_EDGES_MIRROR || needs_tail(edges)) return left + 1;
  return 1;
}

// The sample that stands at index t (any integer) of a series of n
// samples, extended as the edges say; -1 for the constant (and for a
// series of no samples).
inline std::ptrdiff_t source_of(talmo_edges edges, std::ptrdiff_t t, std::ptrdiff_t n) {
  if (t >= 0 && t < n) return t;
  if (n <= 0) return -1;
  switch (edges) {
    case TALMO_EDGES_MIRROR: {
      if (n == 1) return 0;
      const std::ptrdiff_t period = 2 * (n - 1);
      std::ptrdiff_t r = t % period;
      if (r < 0) r += period;
      return r < n ? r : period - r;
    }
    case TALMO_EDGES_NEAREST:
      return t < 0 ? 0 : n - 1;
    case TALMO_EDGES_WRAP: {
      const std::ptrdiff_t r = t % n;
      return r < 0 ? r + n : r;
    }
    default:
      return -1;
  }
}

}  // namespace talmo::filter
