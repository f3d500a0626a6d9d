#include <cmath>
#include <string>

#include "plot/plot.h"

namespace talmo::plot {
namespace {

// A point of a window of np samples at the same place in a window of np2.
mpq_class moved(const mpq_class& x, int np, int np2) {
  if (x < 1 || np < 2) return x;
  if (x > np) return x + (np2 - np);
  mpq_class stretch(np2 - 1, np - 1);
  stretch.canonicalize();
  return 1 + (x - 1) * stretch;
}

// Why a window's weights cannot be drawn: empty when every one is a double.
std::string undrawable(const exact::Weights& weights) {
  for (const double w : weights.values) {
    if (!std::isfinite(w)) return "a weight is beyond the doubles' range, too large to draw";
  }
  return {};
}

std::string compared_window(const Comparison& c) {
  return "the window of NP " + std::to_string(c.np) + " and degree " + std::to_string(c.degree) +
         " to compare: ";
}

}  // namespace

exact::Request compared_request(const exact::Request& request, const Comparison& comparison) {
  exact::Request compared = request;
  compared.np = comparison.np;
  compared.degree = comparison.degree;
  compared.x = moved(request.x, request.np, comparison.np);
  if (compared.interval) {
    compared.interval->a = moved(request.interval->a, request.np, comparison.np);
    compared.interval->b = moved(request.interval->b, request.np, comparison.np);
  }
  return compared;
}

Made make_picture(const exact::Request& request, std::span<const Comparison> compared, exact::Tables& tables) {
  Made made;
  Picture picture;
  exact::Result result = exact::weights(request, tables);
  if (!result.weights) {
    made.error = result.error;
    return made;
  }
  picture.windows.push_back({request, std::move(*result.weights)});
  for (const Comparison& c : compared) {
    const exact::Request other = compared_request(request, c);
    result = exact::weights(other, tables);
    if (!result.weights) {
      made.error = compared_window(c) + result.error;
      return made;
    }
    picture.windows.push_back({other, std::move(*result.weights)});
  }
  // Looked at once every window has its weights, so that a refused request is told first.
  for (std::size_t i = 0; i < picture.windows.size(); ++i) {
    const std::string why = undrawable(picture.windows[i].weights);
    if (why.empty()) continue;
    made.error = (i == 0 ? std::string() : compared_window(compared[i - 1])) + why;
    return made;
  }
  made.picture = std::move(picture);
  return made;
}

}  // namespace talmo::plot
