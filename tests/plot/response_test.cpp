/*
 * Holds the frequency response computed in doubles against a long double reference over the same
 * weights, and against formulas that need no weights. Asks become requests, then exact weights;
 * magnitude and half_power_frequency take the weights as doubles, while ideal_magnitude takes the
 * request. Frequencies are in cycles per sample, 0 to 0.5, whatever the spacing. Half power means
 * an amplitude of |H(0)|/√2, so it needs a sum of weights other than zero.
 */
#include "response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "plot/weights.h"

namespace talmo::plot {
namespace {

using testing::Ask;
using testing::long_weights;
using testing::reference_magnitude;
using testing::request_of;
using testing::weights_of;

TEST(Magnitude, MatchesThePlainSumOfTheExactWeights) {
  const Ask windows[] = {
      {5, "3", 0, 2},      {11, "6", 0, 4},   {21, "21", 0, 3},   {7, "4", 1, 2},
      {9, "9/2", -1, 4},   {101, "51", 0, 20}, {1001, "501", 0, 10}, {15, "-3", 2, 5, "1/4"},
  };
  const double frequencies[] = {0, 0.01, 0.0625, 0.1, 1.0 / 6, 0.25, 0.3, 0.4375, 0.5};
  for (const Ask& ask : windows) {
    const exact::Weights w = weights_of(request_of(ask));
    const std::vector<long double> exact_values = long_weights(w);
    // Rounding grows with the sum of |w(i)|, not with |H|, which can cancel to near 0; a tolerance
    // relative to the result would be too strict there.
    const long double scale = testing::absolute_sum(exact_values);
    for (const double f : frequencies) {
      EXPECT_NEAR(magnitude(w.values, f), static_cast<double>(reference_magnitude(exact_values, f)),
                  static_cast<double>(1e-12L * scale))
          << "NP " << ask.np << " at " << ask.x << ", ND " << ask.nd << ", degree " << ask.degree << ", f " << f;
    }
  }
}

// Weights of high degree do at low frequencies nearly what the exact
// operation does: the ideal response must follow the same conventions
// (the spacing, the divisor of ND = -1, a mean's length).
TEST(IdealMagnitude, IsWhatManyPointsOfHighDegreeApproach) {
  struct Case {
    Ask ask;
    std::optional<exact::Interval> interval;
  };
  const Case cases[] = {
      {{21, "11", 0, 16}, {}},
      {{21, "11", 1, 16}, {}},
      {{21, "11", 1, 16, "1/2"}, {}},
      {{21, "10.5", 2, 16, "3"}, {}},
      {{21, "15", -1, 16, "2"}, {}},
      {{21, "1.5", -1, 16}, {}},
      {{21, "1", 0, 16}, exact::Interval{3, 9, false}},
      {{21, "1", 0, 16, "1/4"}, exact::Interval{9, 3, true}},
  };
  for (const Case& c : cases) {
    exact::Request request = request_of(c.ask);
    // Set before the weights are solved, so that the weights and the ideal describe the same
    // request.
    request.interval = c.interval;
    const exact::Weights w = weights_of(request);
    for (const double f : {0.0, 0.005, 0.01, 0.02}) {
      const double ideal = ideal_magnitude(request, f);
      // The absolute 1e-12 is for an ideal of 0, such as a derivative at f = 0, where the relative
      // part allows nothing.
      EXPECT_NEAR(magnitude(w.values, f), ideal, 1e-6 * ideal + 1e-12)
          << "NP " << c.ask.np << " at " << c.ask.x << ", ND " << c.ask.nd << ", spacing " << c.ask.spacing
          << (c.interval ? ", an interval" : "") << ", f " << f;
    }
  }
}

TEST(HalfPowerFrequency, OfMeansIsKnownInClosedForm) {
  // Two points: |cos(πf)|; three: |1 + 2cos(2πf)|/3.
  const double two = 0.25;
  // Solving |1 + 2cos(2πf)|/3 = 1/√2 gives cos(2πf) = 0.5607, so f is about 0.155.
  const double three = std::acos((3 / std::numbers::sqrt2 - 1) / 2) / (2 * std::numbers::pi);
  EXPECT_NEAR(*half_power_frequency(std::vector{0.5, 0.5}), two, 1e-9);
  EXPECT_NEAR(*half_power_frequency(std::vector{1.0 / 3, 1.0 / 3, 1.0 / 3}), three, 1e-9);
  EXPECT_NEAR(*half_power_frequency(std::vector{-1.0, -1.0}), two, 1e-9) << "the sign of the sum does not matter";
}

// The first crossing, not any: |H| stays above half the power up to it.
TEST(HalfPowerFrequency, IsTheFirstCrossingOfHalfThePower) {
  const Ask smoothers[] = {{5, "3", 0, 2}, {31, "16", 0, 2}, {25, "25", 0, 3}, {1001, "501", 0, 10}};
  for (const Ask& ask : smoothers) {
    const exact::Weights w = weights_of(request_of(ask));
    const std::vector<long double> exact_values = long_weights(w);
    const long double half = reference_magnitude(exact_values, 0) / std::sqrt(2.0L);
    const auto f3 = half_power_frequency(w.values);
    // Stops before an empty result is dereferenced.
    ASSERT_TRUE(f3.has_value()) << "NP " << ask.np;
    EXPECT_GT(reference_magnitude(exact_values, *f3 - 1e-9), half) << "NP " << ask.np << ": within 1e-9";
    EXPECT_LT(reference_magnitude(exact_values, *f3 + 1e-9), half) << "NP " << ask.np << ": within 1e-9";
    // About 2000 steps from 0 look for an earlier crossing; they end 1e-6 short because |H| comes
    // down to the threshold at f3 itself.
    for (double f = 0; f < *f3 - 1e-6; f += *f3 / 2000) {
      ASSERT_GT(reference_magnitude(exact_values, f), half) << "NP " << ask.np << " at f " << f;
    }
  }
}

TEST(HalfPowerFrequency, NoneWithoutACrossing) {
  EXPECT_FALSE(half_power_frequency(std::vector{0.0, 0.0, 1.0, 0.0, 0.0})) << "a plain sample passes everything";
  EXPECT_FALSE(half_power_frequency(std::vector{-0.5, 0.0, 0.5})) << "no power at f = 0";
  EXPECT_FALSE(half_power_frequency(std::vector<double>{}));
  // 1e308 + 1e308 overflows to infinity, so the sum at f = 0 gives no finite level to take half
  // of.
  EXPECT_FALSE(half_power_frequency(std::vector{1e308, 1e308, -1e308})) << "weights beyond the doubles' sums";
}

}  // namespace
}  // namespace talmo::plot
