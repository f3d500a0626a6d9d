// The dialogue's weights from the exact engine, each rounded once to a double.
#pragma once

#include <cstdint>

#include "dialogue/weights.h"
#include "talmo/exact.hpp"

namespace talmo::cli {

class ExactEngine final : public dialogue::Engine {
 public:
  const double* weights(std::int16_t NP, std::int16_t NI, std::int16_t ND, std::int16_t NS,
                        std::int16_t& IERR) override;

 private:
  exact::Tables tables_;
  double S_[NMAX] = {};
};

}  // namespace talmo::cli
