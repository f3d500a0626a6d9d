/*
 * Answers each of the dialogue's requests from the exact engine, in an array the object owns and
 * the next call overwrites.
 */
#include "exact_engine.h"

#include <algorithm>

namespace talmo::cli {

const double* ExactEngine::weights(std::int16_t NP, std::int16_t NI, std::int16_t ND,
                                   std::int16_t NS, std::int16_t& IERR) {
  exact::Request request;
  request.np = NP;
  request.degree = exact::degree_from_ns(NP, NS);
  request.nd = ND;
  request.x = NI;
  const exact::Result result = exact::weights(request, tables_);
  IERR = result.weights ? 0 : 1;
  // Clearing first leaves zeros past the weights, and everywhere when IERR is 1.
  std::fill(std::begin(S_), std::end(S_), 0.0);
  if (result.weights) std::copy(result.weights->values.begin(), result.weights->values.end(), S_);
  return S_;
}

}  // namespace talmo::cli
