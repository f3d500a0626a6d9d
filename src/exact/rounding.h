// Rounding exact numbers to doubles, in integer arithmetic only.
#pragma once

#include <gmpxx.h>

namespace talmo::exact {

// The square root of q >= 0 rounded to the nearest double, ties to even.
double sqrt_to_double(const mpq_class& q);

}  // namespace talmo::exact
