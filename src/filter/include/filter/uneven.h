// talmo filter on samples at uneven abscissae, with gaps and known
// uncertainties: what its options ask for, beside the filter's own request.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "talmo/filter.hpp"

namespace talmo::filter {

// How missing samples (nan, or an empty field) are taken.
enum class Missing {
  PROPAGATE,  // as any sample: NaN spreads to the outputs whose windows hold it
  OMIT,       // left out of every fit
};

// The most samples a span window may hold: the stream keeps one window of
// samples, and refuses a span that holds more rather than grow further.
constexpr std::size_t MOST_SPAN_SAMPLES = 10000;

// Why the design is refused, in talmo_filter_uneven's words; empty when it
// is not.
std::string uneven_design_problem(const talmo_uneven_design& design);

struct UnevenRequest {
  // The window (np or span), the degree, nd, min_points, keep_gaps.
  talmo_uneven_design design{};
  // The abscissae's column, from 1; none: the samples' numbers 0, 1, 2, ...,
  // each output's derivative then divided by `scale`, the spacing to the ND
  // (to the -1 for the running integral).
  std::optional<std::size_t> x_column;
  double scale = 1;
  std::optional<std::size_t> sigma_column;  // the standard deviations', from 1
  bool errors = false;                      // each output's standard error beside it
};

}  // namespace talmo::filter
