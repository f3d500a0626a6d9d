// The fit of one window of samples at any abscissae, some left out, each of
// its own weight: orthogonal polynomials of the window's points, centred on
// the output's own abscissa and scaled to [-1, 1], built by Gram-Schmidt
// twice over (never the normal equations).
#pragma once

#include <cstddef>
#include <vector>

namespace talmo::filter {

struct WindowFit {
  double value = 0;
  double variance = 0;  // of the value: from the weights, or times the residuals' estimate
  std::size_t used = 0;  // samples fitted
};

// The working vectors of fit_window, kept from one window to the next.
struct FitScratch {
  std::vector<double> u;       // the scaled abscissae
  std::vector<double> w;       // the fit weights
  std::vector<double> y;       // the samples
  std::vector<double> q;       // (degree + 1) orthonormal vectors at the points, one after the other
  std::vector<double> coef;    // their polynomials' monomial coefficients in u, degree + 1 each
};

// The order-th derivative at t0 of the weighted least-squares polynomial of
// the degree through (t[j], y[j]), j < n, with weights w[j] (all 1 when w
// is null), for n >= degree + 1 distinct abscissae. With residuals set the
// variance is estimated from them (the weights then relative); NaN when
// none is left over.
WindowFit fit_window(const double* t, const double* y, const double* w, std::size_t n,
                     double t0, int degree, int order, bool from_residuals, FitScratch& scratch);

}  // namespace talmo::filter
