// Evenly spaced samples with gaps (talmo_filter_gappy): the filter's own
// sums wherever a window is whole, each window with gaps fitted on its own.
#pragma once

#include <cstddef>

#include "kernel.h"
#include "plan.h"

namespace talmo::filter {

// What talmo_filter_gappy asks beside the series.
struct GapRule {
  std::size_t min_points = 0;  // an output needs max(degree + 1, this) present samples
  bool keep_gaps = false;      // the output at a missing sample NaN
  Running running = Running::SUMMED;
};

// Filters x[0], x[x_stride], ... into y[0], y[y_stride], ... as
// talmo_filter_gappy says, on up to `threads` threads; *unfit (when not
// null) receives the outputs with too few samples. Returns apply's status.
int apply_gappy(const Plan& plan, const double* x, std::size_t n, std::ptrdiff_t x_stride,
                double* y, std::ptrdiff_t y_stride, std::size_t threads, const GapRule& rule,
                std::size_t* unfit);

}  // namespace talmo::filter
