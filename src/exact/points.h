// Weights at any abscissae t(1..np), with optional fit weights c(1..np),
// from the orthogonal polynomials of the point set.
#pragma once

#include <gmpxx.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "functional.h"
#include "talmo/exact.hpp"

namespace talmo::exact {

// Why the abscissae or the fit weights of a request in lowest terms do not
// suit it; none when they do.
std::optional<Refusal> points_misfit(const Request& r);

// The weights of a checked request in lowest terms at its points.
Weights points_weights(const Request& r, const Operation& op);

// What weights.cpp makes of every request: its operation in sample numbers
// (with abscissae, in theirs: ND = -1 then integrates from t(1), undivided),
// the power of the spacing its result for unit spacing is multiplied by,
// and the figures of weights numerators[i] / denominator, reduced first.
Operation operation_of(const Request& r);
int spacing_exponent(const Request& r);
Weights assemble(std::vector<mpz_class> numerators, mpz_class denominator);
// Whether q's numerator or denominator has more than max_bits(power) bits.
bool too_long(const mpq_class& q, int power);

}  // namespace talmo::exact
