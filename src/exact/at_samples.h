// The doubles of the weights of a value or a derivative at a sample, from the
// Christoffel–Darboux formula of the Gram polynomials (see talmo/exact.hpp).
#pragma once

#include <gmpxx.h>

#include <vector>

#include "functional.h"
#include "talmo/exact.hpp"

namespace talmo::exact {

// Whether a checked request in lowest terms is a value or a derivative at a
// sample of the samples 1..np.
bool at_a_sample(const Request& r, const Operation& op);

// Its weights times scale, each rounded as to_double rounds it.
std::vector<double> sample_doubles(const Request& r, const Operation& op, const mpq_class& scale,
                                   Tables& tables);

}  // namespace talmo::exact
