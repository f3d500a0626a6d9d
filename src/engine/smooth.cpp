// The least-squares smoothing matrix of the points 1..NP, built from the Gram
// polynomials kept by the fit.
#include <array>
#include <cstdint>
#include <cstring>

#include "arithmetic/extended.h"
#include "engine/engine.h"

namespace talmo::engine {

namespace {

// The largest degree a fit of at most NMAX points tabulates: NS >= 1 there.
constexpr int MAX_DEGREE = NMAX - 2;

using Terms = std::array<std::array<double, MAX_DEGREE + 1>, MAX_DEGREE + 1>;

constexpr std::uint64_t choose(int n, int m) {
  std::uint64_t r = 1;
  for (int i = 1; i <= m; ++i) {
    r = r * static_cast<std::uint64_t>(n - i + 1) / static_cast<std::uint64_t>(i);
  }
  return r;
}

// terms[L][K] = C(K, L)·C(K + L, L), for 1 <= L <= K. BINOM gives both
// factors exactly (whole numbers below 2^53, every step of it exact), and
// their product stays below 2^53, so GRAMPL's extended product of the two is
// this double exactly.
constexpr Terms make_terms() {
  Terms t{};
  for (int k = 1; k <= MAX_DEGREE; ++k) {
    for (int l = 1; l <= k; ++l) {
      const std::uint64_t product = choose(k, l) * choose(k + l, l);
      if (product >= (std::uint64_t{1} << 53)) throw "not exact as a double";
      t[l][k] = static_cast<double>(product);
    }
  }
  return t;
}

constexpr Terms TERMS = make_terms();

void clear(double* a, const std::int16_t& nmax) {
  std::memset(a, 0, sizeof(double) * static_cast<std::size_t>(nmax * nmax));
}

// T(L) at each point I, the running products of GRAMPL: T(0) = 1 and
// T(L) = -(T(L - 1)·(I - L)/(NP - L)), stored. They depend on the point but
// not on the degree, so they are formed once for all degrees, for all points
// side by side. T(L) is zero from L = I on and is left out.
using RunningProducts = std::array<std::array<double, NMAX>, NMAX + 1>;

void form_running_products(RunningProducts& t, int np, int degree) {
  for (int i = 1; i <= np; ++i) t[i][0] = 1.0;
  for (int l = 1; l <= degree; ++l) {
    const int remaining = np - l;
    for (int i = l + 1; i <= np; ++i) {
      const double shifted = i - l;
      t[i][l] = static_cast<double>(-(static_cast<long double>(t[i][l - 1]) * shifted / remaining));
    }
  }
}

// Row I of WRK1: P_K(I) for K = 0..DEGREE, each GRAMPL's sum
// R = C(K,L)·C(K+L,L)·T(L) + R over L = 1..K with the binomial products from
// the table, the sums of all degrees side by side. The terms from L = I on,
// where T(L) is zero, leave R as it is (R, starting from 1, is never -0).
void sum_terms(const Mat& wrk1, const RunningProducts& t, int i, int degree) {
  std::array<double, NMAX> r;
  for (int k = 0; k <= degree; ++k) r[k] = 1.0;
  const int last = degree < i - 1 ? degree : i - 1;
  for (int l = 1; l <= last; ++l) {
    const double tl = t[i][l];
    for (int k = l; k <= degree; ++k) {
      r[k] = static_cast<double>(static_cast<long double>(TERMS[l][k]) * tl + r[k]);
    }
  }
  for (int k = 0; k <= degree; ++k) wrk1(i, k + 1) = r[k];
}

// WRK1(I, J) = P_(J-1)(I) with GRAMPL's roundings, and WRK2 its transpose.
// Up to NMAX points the values are formed faster than by GRAMPL point by
// point, as above.
void tabulate(const Mat& wrk1, const Mat& wrk2, const std::int16_t& np, int nfit) {
  if (np <= NMAX) {
    RunningProducts t;
    form_running_products(t, np, nfit - 1);
    for (int i = 1; i <= np; ++i) sum_terms(wrk1, t, i, nfit - 1);
  } else {
    for (int i = 1; i <= np; ++i) {
      const double x = i;
      for (int j = 1; j <= nfit; ++j) {
        const auto degree = static_cast<std::int16_t>(j - 1);
        wrk1(i, j) = GRAMPL(np, degree, x);
      }
    }
  }
  for (int i = 1; i <= np; ++i) {
    for (int j = 1; j <= nfit; ++j) wrk2(j, i) = wrk1(i, j);
  }
}

// Divides each row of WRK2 by its squared norm, which stays in extended
// precision.
void normalise(const Mat& wrk2, int np, int nfit) {
  for (int j = 1; j <= nfit; ++j) {
    long double q = 0;
    for (int k = 1; k <= np; ++k) q = static_cast<long double>(wrk2(j, k)) * wrk2(j, k) + q;
    for (int k = 1; k <= np; ++k) wrk2(j, k) = static_cast<double>(wrk2(j, k) / q);
  }
}

// SMAT(I, J) summed over K in ascending order into its cleared element, for
// ROWS rows from I on; the sums of those rows run side by side.
template <int Rows>
void project_rows(const Mat& smat, const Mat& wrk1, const Mat& wrk2, int i, int np, int nfit) {
  for (int k = 1; k <= nfit; ++k) {
    std::array<double, Rows> w;
    for (int r = 0; r < Rows; ++r) w[r] = wrk1(i + r, k);
    for (int j = 1; j <= np; ++j) {
      const double v = wrk2(k, j);
      for (int r = 0; r < Rows; ++r) {
        smat(i + r, j) = static_cast<double>(static_cast<long double>(w[r]) * v + smat(i + r, j));
      }
    }
  }
}

void project(const Mat& smat, const Mat& wrk1, const Mat& wrk2, int np, int nfit) {
  int i = 1;
  for (; i < np; i += 2) project_rows<2>(smat, wrk1, wrk2, i, np, nfit);
  if (i == np) project_rows<1>(smat, wrk1, wrk2, i, np, nfit);
}

}  // namespace

void SMOOTH(double* SMAT, double* WRK1, double* WRK2, const std::int16_t& NMAX,
            const std::int16_t& NP, const std::int16_t& NS, std::int16_t& IERR) {
  IERR = 0;
  if (NP > NMAX || NS < 0 || NS >= NP) {
    IERR = 1;
    return;
  }
  const int nfit = NP - NS;
  clear(SMAT, NMAX);
  clear(WRK1, NMAX);
  clear(WRK2, NMAX);
  const Mat smat(SMAT, NMAX);
  if (NS == 0) {
    for (int i = 1; i <= NP; ++i) smat(i, i) = 1.0;
    return;
  }
  const Mat wrk1(WRK1, NMAX);
  const Mat wrk2(WRK2, NMAX);
  tabulate(wrk1, wrk2, NP, nfit);
  normalise(wrk2, NP, nfit);
  project(smat, wrk1, wrk2, NP, nfit);
}

}  // namespace talmo::engine
