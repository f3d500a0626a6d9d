// Polynomials on [-1, 1] as their coefficients c[0..] in the Chebyshev
// polynomials T_0, T_1, ...: well conditioned where the powers of u are not.
#pragma once

#include <vector>

namespace talmo::filter {

using Chebyshev = std::vector<double>;

// u·f, one coefficient longer (u·T_0 = T_1, u·T_l = (T_{l+1} + T_{l-1})/2).
Chebyshev times_u(const Chebyshev& f);

// scale · f', one coefficient shorter (none for a constant).
Chebyshev derivative(const Chebyshev& f, double scale);

// An antiderivative of f, one coefficient longer, its T_0 term 0.
Chebyshev antiderivative(const Chebyshev& f);

// g(a + width) - g(a), within [-1, 1], without the cancellation of the two:
// the integral over [a, a + width] of the f of which g is an antiderivative.
double integral_over(const Chebyshev& g, double a, double width);

// f(u), by Clenshaw's recurrence.
double value_at(const Chebyshev& f, double u);

}  // namespace talmo::filter
