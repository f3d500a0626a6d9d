/*
 * Turns a command-line request into weights with their sum and norm, by one of two engines that
 * the settings select for the whole Solver. The exact path builds an engine request, reuses the
 * tables kept between calls and throws when refused. The faithful path calls the dialogue's engine
 * and copies what it returns.
 */
#include "answer.h"

#include <cstdint>

#include "dialogue/weights.h"
#include "status.h"

namespace talmo::cli {

exact::Request exact_request(const Request& request, const Settings& settings) {
  exact::Request to;
  to.np = request.np;
  to.degree = request.degree();
  if (request.point) {
    to.nd = request.point->nd;
    to.x = request.point->ni.value;
  } else if (settings.integral) {
    to.interval = exact::Interval{(*settings.integral)[0].value, (*settings.integral)[1].value};
  }
  if (settings.spacing) to.spacing = settings.spacing->value;
  for (const Typed& t : settings.at) to.abscissae.push_back(t.value);
  for (const Typed& s : settings.sigma) to.fit_weights.emplace_back(1 / (s.value * s.value));
  return to;
}

Answer Solver::faithful_answer(const Request& request) {
  dialogue::FaithfulEngine& engine = faithful_;
  std::int16_t IERR = 0;
  const auto NP = static_cast<std::int16_t>(request.np);
  // Needs a request with a point and a whole NI: only the numerator is passed on.
  const double* S = engine.weights(
      NP, static_cast<std::int16_t>(request.point->ni.value.get_num().get_si()),
      static_cast<std::int16_t>(request.point->nd), static_cast<std::int16_t>(request.ns), IERR);
  const dialogue::Sums sums = dialogue::sums_of(S, NP);
  Answer answer;
  answer.faithful.assign(S, S + NP);
  answer.sum = sums.SUMS;
  answer.norm = sums.VMAG;
  return answer;
}

Answer Solver::exact_answer(const Request& request) {
  exact::Result result = exact::weights(exact_request(request, settings_), tables_);
  if (!result.weights) throw RequestError(result.error);
  Answer answer;
  answer.sum = exact::to_double(result.weights->sum);
  answer.norm = result.weights->norm;
  // Moved last, because the sum and the norm above are read from the same weights.
  answer.exact = std::move(result.weights);
  return answer;
}

Answer Solver::answer(const Request& request) {
  return settings_.faithful ? faithful_answer(request) : exact_answer(request);
}

}  // namespace talmo::cli
