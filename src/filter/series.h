// A whole series in memory, filtered in one call.
#pragma once

#include <cstddef>

#include "plan.h"

namespace talmo::filter {

// Filters x[0], x[x_stride], ... (n samples) into y[0], y[y_stride], ...;
// TALMO_FILTER_TOO_SHORT, with nothing written, when the edges are fit and
// n is below the window.
// The centre row's sums y[0..n) of x[0..n + m - 1), by the plan's method.
void centre_sums(const Plan& plan, const double* x, std::size_t n, double* y);

// The outputs the centre row's sums take at once: a multiple of the FFT's
// block, so that where a series is cut into chunks does not change them.
std::size_t chunk_of(const Plan& plan);

int apply(const Plan& plan, const double* x, std::size_t n, std::ptrdiff_t x_stride, double* y,
          std::ptrdiff_t y_stride);

}  // namespace talmo::filter
