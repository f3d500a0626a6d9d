// The engine in its plain order of operations, step by step as the numbers
// are defined: the reference that the engine's faster order must match bit
// for bit. Each step is carried out in the type Ext (long double, the x87
// extended format, for the engine's own digits) and rounded to a double
// where a value is stored.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/engine.h"

namespace talmo::engine::reference {

// Multiplies before it divides, so r is the whole number C(N, i) after step i. For N=5 and M=2 it
// goes 1, 5*1/1 = 5, 4*5/2 = 10.
template <class Ext>
double BINOM(const std::int16_t& N, const std::int16_t& M) {
  if (M < 0 || M > N) return 0.0;
  double r = 1.0;
  if (M == 0 || N == 1) return r;
  for (int i = 1; i <= M; ++i) r = static_cast<double>(static_cast<Ext>(N - i + 1) * r / i);
  return r;
}

// Sums K+1 terms, each made of two binomials and a running product t of -(X-l)/(NP-l). For NP=5,
// K=1, X=2 the single step gives t = -1/4 and r = 1*2*(-1/4) + 1 = 0.5.
template <class Ext>
double GRAMPL(const std::int16_t& NP, const std::int16_t& K, const double& X) {
  double r = 1.0;
  if (K == 0) return r;
  // Also protects the division below: with K < NP, remaining falls no lower than NP-K, which is at
  // least 1.
  if (K >= NP) return 0.0;
  double shifted = X;
  int remaining = NP;
  double t = 1.0;
  for (int l = 1; l <= K; ++l) {
    // At a whole X from 1 to K this reaches 0 at step l = X, and t stays zero from then on, so
    // later terms add nothing. At X=1 that happens at once and r remains exactly 1.
    shifted = static_cast<double>(static_cast<Ext>(shifted) - 1);
    --remaining;
    t = static_cast<double>(-(static_cast<Ext>(t) * shifted / remaining));
    const auto order = static_cast<std::int16_t>(l);
    const auto upper = static_cast<std::int16_t>(K + l);
    const double c1 = BINOM<Ext>(K, order);
    const double c2 = BINOM<Ext>(upper, order);
    r = static_cast<double>(static_cast<Ext>(c1) * c2 * t + r);
  }
  return r;
}

// Builds row i by multiplying in one factor (x-k)/(i-k) for each node k other than i. For NP=2 and
// i=1 the start {1, 0} times (x-2) is {-2, 1}, and dividing by 1-2 gives {2, -1}.
template <class Ext>
void LAGBAS(double* LMAT, double* WVEC, const std::int16_t& NMAX, const std::int16_t& NP,
            std::int16_t& IERR) {
  IERR = 0;
  if (NP > NMAX) {
    IERR = 1;
    return;
  }
  const Mat lmat(LMAT, NMAX);
  const Mat wvec(WVEC, 2);
  for (int i = 1; i <= NP; ++i) {
    int cur = 1;
    int prev = 2;
    wvec(cur, 1) = 1.0;
    for (int l = 2; l <= NP; ++l) wvec(cur, l) = 0.0;
    int m = 0;
    for (int k = 1; k <= NP; ++k) {
      if (k == i) continue;
      ++m;
      // After the swap, prev holds the product so far, with m coefficients, and cur is free to be
      // overwritten. Both rows stay in WVEC on return, so their leftovers are part of the result
      // that is compared bit for bit.
      std::swap(cur, prev);
      for (int l = 1; l <= m; ++l) {
        wvec(cur, l) = static_cast<double>(-(static_cast<Ext>(wvec(prev, l)) * k));
      }
      // The next loop adds into this cell, which may still hold a value from an earlier product.
      wvec(cur, m + 1) = 0.0;
      for (int l = 1; l <= m; ++l) {
        wvec(cur, l + 1) = static_cast<double>(static_cast<Ext>(wvec(prev, l)) + wvec(cur, l + 1));
      }
      const Ext denominator = i - k;
      for (int l = 1; l <= m + 1; ++l) {
        wvec(cur, l) = static_cast<double>(wvec(cur, l) / denominator);
      }
    }
    for (int l = 1; l <= NP; ++l) lmat(i, l) = wvec(cur, l);
  }
}

// Each pass differentiates once in place. Going upwards is what makes that possible, since element
// j is read before the next step overwrites it. With ND=2, {1, 1, 1, 1} becomes {1, 2, 3} and then
// {2, 6}.
template <class Ext>
void POLDER(double* CVEC, const std::int16_t& NMAX, const std::int16_t& ND,
            const std::int16_t& NP) {
  if (ND <= 0 || NP > NMAX) return;
  const Vec cvec(CVEC);
  // After NP passes no coefficient is left, so a huge ND costs no more than ND = NP.
  const int passes = std::min<int>(ND, NP);
  for (int pass = 1; pass <= passes; ++pass) {
    const int n = NP - pass + 1;
    for (int j = 2; j <= n; ++j) {
      cvec(j - 1) = static_cast<double>(static_cast<Ext>(j - 1) * cvec(j));
    }
  }
  // Clears the stale top coefficients and the rest of the capacity. For NP=4 and ND=2 that starts
  // at element 3; once ND reaches NP it starts at 1.
  for (int k = std::max(1, NP - ND + 1); k <= NMAX; ++k) cvec(k) = 0.0;
}

// Forms the least-squares projection onto polynomials of degree below NP-NS, as WRK1 times WRK2.
// For NP=5 and NS=2 three Gram polynomials remain, which is a quadratic fit.
template <class Ext>
void SMOOTH(double* SMAT, double* WRK1, double* WRK2, const std::int16_t& NMAX,
            const std::int16_t& NP, const std::int16_t& NS, std::int16_t& IERR) {
  IERR = 0;
  if (NP > NMAX || NS < 0 || NS >= NP) {
    IERR = 1;
    return;
  }
  const int nfit = NP - NS;
  const Mat smat(SMAT, NMAX);
  const Mat wrk1(WRK1, NMAX);
  const Mat wrk2(WRK2, NMAX);
  // The whole NMAX by NMAX area is cleared, not just the NP block, so nothing from an earlier call
  // survives. With NS=0 the work matrices stay entirely zero.
  for (int i = 1; i <= NMAX; ++i) {
    for (int j = 1; j <= NMAX; ++j) smat(i, j) = wrk1(i, j) = wrk2(i, j) = 0.0;
  }
  if (NS == 0) {
    for (int i = 1; i <= NP; ++i) smat(i, i) = 1.0;
    return;
  }
  for (int i = 1; i <= NP; ++i) {
    const double x = i;
    for (int j = 1; j <= nfit; ++j) {
      const auto degree = static_cast<std::int16_t>(j - 1);
      wrk1(i, j) = GRAMPL<Ext>(NP, degree, x);
      wrk2(j, i) = wrk1(i, j);
    }
  }
  for (int j = 1; j <= nfit; ++j) {
    // The squared norm stays in Ext for the whole sum and only the quotients are rounded to
    // double. Storing q as a double would change low bits.
    Ext q = 0;
    for (int k = 1; k <= NP; ++k) q = static_cast<Ext>(wrk2(j, k)) * wrk2(j, k) + q;
    for (int k = 1; k <= NP; ++k) wrk2(j, k) = static_cast<double>(wrk2(j, k) / q);
  }
  for (int i = 1; i <= NP; ++i) {
    for (int j = 1; j <= NP; ++j) {
      smat(i, j) = 0.0;
      for (int k = 1; k <= nfit; ++k) {
        // Here, by contrast, the running sum is rounded to a double after every term. Collecting
        // it in an Ext variable would give different digits.
        smat(i, j) = static_cast<double>(static_cast<Ext>(wrk1(i, k)) * wrk2(k, j) + smat(i, j));
      }
    }
  }
}

// Takes the weight of each power of x from row 1 of wvec and leaves the value of each basis
// polynomial in row 2.
template <class Ext>
void evaluate(const Mat& wvec, const Mat& lmat, int np) {
  for (int j = 1; j <= np; ++j) {
    wvec(2, j) = 0.0;
    for (int k = 1; k <= np; ++k) {
      wvec(2, j) = static_cast<double>(static_cast<Ext>(lmat(j, k)) * wvec(1, k) + wvec(2, j));
    }
  }
}

// Finds the value at NI of each basis polynomial's derivative or integral, then multiplies that
// vector by the smoothing matrix. For NP=2, NI=1, ND=0, NS=0 the basis values are {1, 0}, the
// matrix is the identity, and S is {1, 0}.
template <class Ext>
void STENCIL(double* S, double* SMAT, double* WRK1, double* WRK2, double* LMAT, double* WVEC,
             const std::int16_t& NMAX, const std::int16_t& NP, const std::int16_t& ND,
             const std::int16_t& NS, const std::int16_t& NI, std::int16_t& IERR) {
  IERR = 0;
  if (NP > NMAX || ND < -1 || NS < 0 || NS >= NP) {
    IERR = 1;
    return;
  }
  LAGBAS<Ext>(LMAT, WVEC, NMAX, NP, IERR);
  if (IERR != 0) return;
  const Mat lmat(LMAT, NMAX);
  const Mat wvec(WVEC, 2);
  const Mat smat(SMAT, NMAX);
  const Vec s(S);
  if (ND >= 0) {
    for (int j = 1; j <= NP; ++j) {
      // S doubles as scratch space for one basis row at a time, so it needs NMAX cells and is
      // cleared again before the weights are summed.
      for (int k = 1; k <= NP; ++k) s(k) = lmat(j, k);
      POLDER<Ext>(S, NMAX, ND, NP);
      for (int k = 1; k <= NP; ++k) lmat(j, k) = s(k);
    }
    wvec(1, 1) = 1.0;
    const double x = NI;
    for (int k = 2; k <= NP; ++k) {
      wvec(1, k) = static_cast<double>(static_cast<Ext>(wvec(1, k - 1)) * x);
    }
    evaluate<Ext>(wvec, lmat, NP);
    SMOOTH<Ext>(SMAT, WRK1, WRK2, NMAX, NP, NS, IERR);
    if (IERR != 0) return;
  } else {
    wvec(1, 1) = NI;
    for (int k = 2; k <= NP; ++k) {
      wvec(1, k) = static_cast<double>(static_cast<Ext>(wvec(1, k - 1)) * wvec(1, 1));
    }
    for (int k = 1; k <= NP; ++k) {
      // Row 1 held NI^k and now holds the integral of x^(k-1) from 1 to NI. For NI=3 and k=2 that
      // is (9-1)/2 = 4.
      wvec(1, k) = static_cast<double>((static_cast<Ext>(wvec(1, k)) - 1) / k);
    }
    evaluate<Ext>(wvec, lmat, NP);
    SMOOTH<Ext>(SMAT, WRK1, WRK2, NMAX, NP, NS, IERR);
    if (IERR != 0) return;
    // Dividing by the length of the range turns the integral into a mean: NI=3 divides by 2. The
    // lower bound of 1 avoids a division by zero at NI=1, where the integral itself is 0.
    const Ext d = std::max(1, NI - 1);
    for (int j = 1; j <= NP; ++j) wvec(2, j) = static_cast<double>(wvec(2, j) / d);
  }
  for (int j = 1; j <= NMAX; ++j) s(j) = 0.0;
  for (int j = 1; j <= NP; ++j) {
    s(j) = 0.0;
    for (int k = 1; k <= NP; ++k) {
      s(j) = static_cast<double>(static_cast<Ext>(smat(j, k)) * wvec(2, k) + s(j));
    }
  }
}

}  // namespace talmo::engine::reference
