/*
 * Evaluates the frequency response of a set of weights, finds where its power first halves, and
 * gives the response the exact operation would have. The first two share one sum that yields the
 * squared magnitude, so half the power is a plain half and no root is needed in the search.
 * Frequencies are in cycles per sample.
 */
#include "response.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace talmo::plot {
namespace {

constexpr double BISECTION_WIDTH = 1e-10;
constexpr int GRID_STEPS_PER_WEIGHT = 16;  // sampling a trigonometric sum of that degree finely
constexpr int GRID_STEPS_LEAST = 64;

double squared_magnitude(std::span<const double> weights, double f) {
  // Horner's rule in z = e^(-2πif) from the last weight: n complex products.
  const double angle = 2 * std::numbers::pi * f;
  const double c = std::cos(angle);
  const double s = -std::sin(angle);
  double re = 0;
  double im = 0;
  for (auto w = weights.rbegin(); w != weights.rend(); ++w) {
    // The new real part waits in its own variable because the imaginary part still needs the old
    // one.
    const double next_re = re * c - im * s + *w;
    im = re * s + im * c;
    re = next_re;
  }
  // The sum starts at w(1) without a factor z; that factor has size 1, so the magnitude is the
  // same.
  return re * re + im * im;
}

}  // namespace

double magnitude(std::span<const double> weights, double f) { return std::sqrt(squared_magnitude(weights, f)); }

double ideal_magnitude(const exact::Request& request, double f) {
  const double h = exact::to_double(request.spacing);
  const double omega = 2 * std::numbers::pi * f;  // per sample
  if (request.interval || request.nd < 0) {
    // Over s samples, the integral of a unit sinusoid in X = h·x has the size h·|sin(πfs)|/(πf).
    const mpq_class samples =
        request.interval ? mpq_class(request.interval->b - request.interval->a) : mpq_class(request.x - 1);
    const double span = exact::to_double(samples);
    // At f = 0 the quotient would be 0/0, so its limit, the span itself, is used.
    const double integral = h * (f == 0 ? std::abs(span) : std::abs(std::sin(omega * span / 2)) / (omega / 2));
    if (!request.interval) return integral / std::max(1.0, span);
    return request.interval->mean ? integral / (h * std::abs(span)) : integral;
  }
  // Dividing by h turns radians per sample into radians per unit. For nd = 0 the power is 1, even
  // at f = 0.
  return std::pow(omega / h, request.nd);
}

std::optional<double> half_power_frequency(std::span<const double> weights) {
  const double half = squared_magnitude(weights, 0) / 2;
  if (half == 0 || !std::isfinite(half)) return std::nullopt;
  // Ten weights give 64 + 160 = 224 steps.
  const int steps = GRID_STEPS_LEAST + GRID_STEPS_PER_WEIGHT * static_cast<int>(weights.size());
  double below = 0;
  for (int k = 1; k <= steps; ++k) {
    const double f = NYQUIST * k / steps;
    // The response may rise and fall again, so the grid is walked from zero and the first step at
    // or below half is bisected. Throughout, below lies above half power and above does not.
    if (squared_magnitude(weights, f) > half) {
      below = f;
      continue;
    }
    double above = f;
    while (above - below > BISECTION_WIDTH) {
      const double middle = (below + above) / 2;
      (squared_magnitude(weights, middle) > half ? below : above) = middle;
    }
    return (below + above) / 2;
  }
  return std::nullopt;
}

}  // namespace talmo::plot
