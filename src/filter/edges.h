// Where the samples beyond the ends of a series come from.
#pragma once

#include <cstddef>

#include "talmo/filter.hpp"

namespace talmo::filter {

// The sample that stands at index t (any integer) of a series of n >= 1
// samples, extended as the edges say; -1 for the constant.
inline std::ptrdiff_t source_of(talmo_edges edges, std::ptrdiff_t t, std::ptrdiff_t n) {
  if (t >= 0 && t < n) return t;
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
