// The one seam between the dialogue and an engine: the report asks an Engine
// for the weights of each request it answers, and knows nothing else of
// where they come from. The faithful engine answers unless the program gives
// the dialogue another.
#pragma once

#include <cstdint>

#include "engine/engine.h"

namespace talmo::dialogue {

// The most points of a request that the dialogue and its engines take.
inline constexpr int MOST_POINTS = NMAX;

class Engine {
 public:
  virtual ~Engine() = default;
  // S(1..NP) of a request that the input check has accepted, held until the
  // next call; IERR 0, or not 0 when the engine refused the request.
  virtual const double* weights(std::int16_t NP, std::int16_t NI, std::int16_t ND, std::int16_t NS,
                                std::int16_t& IERR) = 0;
};

// STENCIL's weights, in a workspace of their own.
class FaithfulEngine final : public Engine {
 public:
  const double* weights(std::int16_t NP, std::int16_t NI, std::int16_t ND, std::int16_t NS,
                        std::int16_t& IERR) override;

 private:
  engine::Workspace workspace_{};
};

// The closing figures of the report's table.
struct Sums {
  double SUMS;  // the sum of S(1..NP)
  double VMAG;  // the square root of the sum of their squares
};

// Each step in the extended format, the square not rounded on its own, each
// running sum and the root rounded to a double where they are stored.
Sums sums_of(const double* S, std::int16_t NP);

}  // namespace talmo::dialogue
