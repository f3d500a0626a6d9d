// The coefficient driver: the weights of a value, derivative or integral of
// the least-squares polynomial through the points 1..NP, taken at NI.
#include <algorithm>

#include "arithmetic/extended.h"
#include "engine/engine.h"

namespace talmo::engine {

namespace {

// Replaces each row of LMAT by its ND-th derivative, S serving as the row
// buffer. Order 0 leaves the rows as they are.
void differentiate_rows(double* S, const Mat& lmat, const std::int16_t& nmax,
                        const std::int16_t& nd, const std::int16_t& np) {
  if (nd == 0) return;
  const Vec s(S);
  for (int j = 1; j <= np; ++j) {
    for (int k = 1; k <= np; ++k) s(k) = lmat(j, k);
    POLDER(S, nmax, nd, np);
    for (int k = 1; k <= np; ++k) lmat(j, k) = s(k);
  }
}

// Row 1 of WVEC from column 2 on: each column is the one before times X,
// stored before it makes the next.
void powers(const Mat& wvec, double x, int np) {
  for (int k = 2; k <= np; ++k) {
    wvec(1, k) = static_cast<double>(static_cast<long double>(wvec(1, k - 1)) * x);
  }
}

// Row 1 of WVEC: the integral of each power x^(K-1) from 1 to NI.
void integrate_powers(const Mat& wvec, const std::int16_t& ni, int np) {
  wvec(1, 1) = ni;
  powers(wvec, wvec(1, 1), np);
  for (int k = 1; k <= np; ++k) {
    wvec(1, k) = static_cast<double>((static_cast<long double>(wvec(1, k)) - 1) / k);
  }
}

// Row 2 of WVEC: each row of LMAT multiplied into row 1, the partial sums
// over K in ascending order, those of all rows side by side.
void evaluate(const Mat& wvec, const Mat& lmat, int np) {
  for (int j = 1; j <= np; ++j) wvec(2, j) = 0.0;
  for (int k = 1; k <= np; ++k) {
    const double power = wvec(1, k);
    for (int j = 1; j <= np; ++j) {
      wvec(2, j) = static_cast<double>(static_cast<long double>(lmat(j, k)) * power + wvec(2, j));
    }
  }
}

// The integral becomes a mean over [1, NI] when NI is beyond 2.
void divide_by_length(const Mat& wvec, const std::int16_t& ni, int np) {
  const long double d = std::max(1, ni - 1);
  for (int j = 1; j <= np; ++j) wvec(2, j) = static_cast<double>(wvec(2, j) / d);
}

// S = SMAT·V, row by row, the partial sums over K in ascending order, those
// of all rows side by side.
void multiply(double* S, const Mat& smat, const Mat& wvec, const std::int16_t& nmax, int np) {
  const Vec s(S);
  for (int j = 1; j <= nmax; ++j) s(j) = 0.0;
  for (int k = 1; k <= np; ++k) {
    const double v = wvec(2, k);
    for (int j = 1; j <= np; ++j) {
      s(j) = static_cast<double>(static_cast<long double>(smat(j, k)) * v + s(j));
    }
  }
}

}  // namespace

void STENCIL(double* S, double* SMAT, double* WRK1, double* WRK2, double* LMAT, double* WVEC,
             const std::int16_t& NMAX, const std::int16_t& NP, const std::int16_t& ND,
             const std::int16_t& NS, const std::int16_t& NI, std::int16_t& IERR) {
  IERR = 0;
  if (NP > NMAX || ND < -1 || NS < 0 || NS >= NP) {
    IERR = 1;
    return;
  }
  LAGBAS(LMAT, WVEC, NMAX, NP, IERR);
  if (IERR != 0) return;
  const Mat lmat(LMAT, NMAX);
  const Mat wvec(WVEC, 2);
  if (ND >= 0) {
    differentiate_rows(S, lmat, NMAX, ND, NP);
    wvec(1, 1) = 1.0;
    powers(wvec, NI, NP);
    evaluate(wvec, lmat, NP);
    SMOOTH(SMAT, WRK1, WRK2, NMAX, NP, NS, IERR);
    if (IERR != 0) return;
  } else {
    integrate_powers(wvec, NI, NP);
    evaluate(wvec, lmat, NP);
    SMOOTH(SMAT, WRK1, WRK2, NMAX, NP, NS, IERR);
    if (IERR != 0) return;
    divide_by_length(wvec, NI, NP);
  }
  multiply(S, Mat(SMAT, NMAX), wvec, NMAX, NP);
}

}  // namespace talmo::engine
