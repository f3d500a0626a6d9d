// A filter as its user states it.
#pragma once

#include <gmpxx.h>

#include <optional>
#include <string>

#include "talmo/filter.hpp"

namespace talmo::filter {

// The spacing exactly; make_plan checks the values and makes the weights.
struct Request {
  int np = 0;
  int degree = 0;
  int nd = 0;
  mpq_class spacing = 1;
  std::optional<mpq_class> position;  // none: the default place
  talmo_edges edges = TALMO_EDGES_FIT;
  double cval = 0;
  talmo_method method = TALMO_METHOD_AUTO;
};

// Why the request's position is outside its window (one sentence without a
// full stop), or empty when it is inside; make_plan checks it too.
std::string position_misfit(const Request& r);

}  // namespace talmo::filter
