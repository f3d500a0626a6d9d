#include "answer.h"

#include <cmath>
#include <cstdint>

#include "engine/engine.h"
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
  return to;
}

Answer faithful_answer(const Request& request) {
  double S[NMAX], SMAT[NMAX * NMAX], WRK1[NMAX * NMAX], WRK2[NMAX * NMAX], LMAT[NMAX * NMAX], WVEC[2 * NMAX];
  const auto NP = static_cast<std::int16_t>(request.np);
  const auto NI = static_cast<std::int16_t>(request.point->ni.value.get_num().get_si());
  const auto ND = static_cast<std::int16_t>(request.point->nd);
  const auto NS = static_cast<std::int16_t>(request.ns);
  std::int16_t IERR = 0;
  engine::STENCIL(S, SMAT, WRK1, WRK2, LMAT, WVEC, NMAX, NP, ND, NS, NI, IERR);

  Answer answer;
  answer.faithful.assign(S, S + NP);
  // As the dialogue's report: each step in the extended format, each running
  // sum stored as a double, the square not rounded on its own.
  for (const double s : answer.faithful) {
    const long double x = s;
    answer.sum = static_cast<double>(x + answer.sum);
    answer.norm = static_cast<double>(x * x + answer.norm);
  }
  answer.norm = static_cast<double>(std::sqrt(static_cast<long double>(answer.norm)));
  return answer;
}

Answer Solver::exact_answer(const Request& request) {
  exact::Result result = exact::weights(exact_request(request, settings_), tables_);
  if (!result.weights) throw RequestError(result.error);
  Answer answer;
  answer.sum = exact::to_double(result.weights->sum);
  answer.norm = result.weights->norm;
  answer.exact = std::move(result.weights);
  return answer;
}

Answer Solver::answer(const Request& request) {
  return settings_.faithful ? faithful_answer(request) : exact_answer(request);
}

}  // namespace talmo::cli
