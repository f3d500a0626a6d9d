// Exact weights for the plot tests, and |H(f)| from them computed the plain
// way: each weight in long double times the cosine and sine of its phase.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "talmo/exact.hpp"

namespace talmo::plot::testing {

struct Ask {
  int np;
  const char* x;
  int nd;
  int degree;
  const char* spacing = "1";
};

inline exact::Request request_of(const Ask& ask) {
  exact::Request r;
  r.np = ask.np;
  r.x = *exact::parse_rational(ask.x);
  r.nd = ask.nd;
  r.degree = ask.degree;
  r.spacing = *exact::parse_rational(ask.spacing);
  return r;
}

inline exact::Weights weights_of(const exact::Request& request) {
  exact::Result result = exact::weights(request);
  EXPECT_TRUE(result.weights.has_value()) << result.error;
  return result.weights ? std::move(*result.weights) : exact::Weights{};
}

// Each fraction to long double, through its numerator and the common denominator.
inline std::vector<long double> long_weights(const exact::Weights& w) {
  const long double denominator = std::strtold(w.denominator.get_str().c_str(), nullptr);
  std::vector<long double> out;
  for (const mpz_class& n : w.numerators) out.push_back(std::strtold(n.get_str().c_str(), nullptr) / denominator);
  return out;
}

// |sum of w(i)·e^(-2πifi)|, f in cycles per sample.
inline long double reference_magnitude(const std::vector<long double>& w, long double f) {
  long double re = 0;
  long double im = 0;
  for (std::size_t k = 0; k < w.size(); ++k) {
    const long double phase = 2 * std::numbers::pi_v<long double> * f * static_cast<long double>(k + 1);
    re += w[k] * std::cos(phase);
    im -= w[k] * std::sin(phase);
  }
  return std::sqrt(re * re + im * im);
}

inline long double absolute_sum(const std::vector<long double>& w) {
  long double sum = 0;
  for (const long double v : w) sum += std::abs(v);
  return sum;
}

}  // namespace talmo::plot::testing
