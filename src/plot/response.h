// What a set of weights does as a filter: the magnitude of its frequency
// response, beside what the exact operation would do.
#pragma once

#include <optional>
#include <span>

#include "talmo/exact.hpp"

namespace talmo::plot {

// Frequencies here are in cycles per sample, 0 to the Nyquist frequency 0.5.
inline constexpr double NYQUIST = 0.5;

// |H(f)| = |w(1)·e^(-2πif) + ... + w(n)·e^(-2πinf)|.
double magnitude(std::span<const double> weights, double f);

// |L(e^(2πifx))|, what the request's exact operation L gives for a sinusoid
// of unit amplitude: 1 for a value, (2πf/h)^k for the k-th derivative, and
// for an integral over a span of s samples h·|sin(πfs)|/(πf), divided as the
// request divides it (by the larger of 1 and x - 1, or by h·s for a mean).
double ideal_magnitude(const exact::Request& request, double f);

// The lowest frequency where |H| falls to |H(0)|/√2 (half the power, -3 dB),
// to within 1e-9; none when |H| stays above it up to the Nyquist frequency,
// or when |H(0)| is 0 or beyond the doubles.
std::optional<double> half_power_frequency(std::span<const double> weights);

}  // namespace talmo::plot
