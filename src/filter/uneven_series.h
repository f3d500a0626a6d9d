// talmo_filter_uneven_on within the library, its running integral summed or
// left as the steps it sums.
#pragma once

#include <cstddef>

#include "kernel.h"
#include "talmo/filter.hpp"

namespace talmo::filter {

// talmo_filter_uneven_on, with the running integral (nd = -1) as running
// says: its steps are each the right share of one sample and the left share
// of the next, from their own windows, so that a piece of a series gives the
// whole series' steps wherever its samples hold both windows.
int filter_uneven(const talmo_uneven_design* design, const double* t, const double* y,
                  const double* sigma, std::size_t n, double* out, double* std_error,
                  std::size_t* unfit, std::size_t* where, char* message, std::size_t message_size,
                  int threads, Running running);

}  // namespace talmo::filter
