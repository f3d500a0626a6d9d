// The answer to a request: from the exact engine, each weight rounded once to
// a double; or under --faithful from the dialogue's engine, with the sum and
// the length formed as the dialogue forms them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dialogue/weights.h"
#include "options.h"
#include "request.h"
#include "talmo/exact.hpp"

namespace talmo::cli {

struct Answer {
  std::optional<exact::Weights> exact;  // none under --faithful
  std::vector<double> faithful;         // the dialogue's S(1..NP)
  double sum = 0;
  double norm = 0;

  std::span<const double> weights() const {
    return exact ? std::span(exact->values) : std::span(faithful);
  }
};

// Answers the requests of one invocation; keeps the engine's tables between them.
class Solver {
 public:
  explicit Solver(const Settings& settings) : settings_(settings) {}
  // Throws RequestError when the engine refuses the request.
  Answer answer(const Request& request);

 private:
  Answer exact_answer(const Request& request);
  // The dialogue's weights for a request it accepts, with the sum and the
  // length of its report.
  Answer faithful_answer(const Request& request);

  const Settings& settings_;
  exact::Tables tables_;
  dialogue::FaithfulEngine faithful_;
};

// The request as the exact engine takes it.
exact::Request exact_request(const Request& request, const Settings& settings);

}  // namespace talmo::cli
