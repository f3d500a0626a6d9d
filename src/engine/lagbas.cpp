// The Lagrange basis of the nodes 1..NP in the power basis, and the
// derivative of a polynomial given by its coefficients.
#include <algorithm>

#include "arithmetic/extended.h"
#include "engine/engine.h"

namespace talmo::engine {

namespace {

// A double times a whole number below 2^11 is exact in the extended format,
// and a double divided by one never comes within reach of a double's rounding
// midpoint; either way the result stored as a double is that of the plain
// double operation, which is faster.
constexpr int EXACT_PRODUCTS = 2048;

// Up to this many points the basis is built in plain double arithmetic with
// the same results. Beside the products and quotients above, each of its
// steps adds c(L - 1) and -K·c(L), where c are the coefficients of a product
// of factors (x - K')/(I - K'). These two terms have the same sign, and the
// ratio of the first to the second lies between 1/(K·sum of 1/K') and
// (sum of K')/K (Newton's inequalities), so within 1/(NP·H(NP)) and
// NP·(NP + 1)/2: for NP <= 40, within 2^-10 and 2^10, far beyond what the
// rounding of c can change. Their exponents then differ by at most 10, the
// exact sum has at most 64 significant bits and the extended sum is exact.
constexpr int PLAIN_DOUBLE_BASIS = 40;

// The basis polynomials are built all at once, each in its own row of LMAT,
// one factor after the other: the M-th factor of row I is (x - K)/(I - K)
// with K the M-th node other than I, M + 1 for the rows up to M and M for the
// others. A factor turns the row's M coefficients into M + 1 in place, from
// the top down; each new coefficient goes through the same roundings as when
// the whole row is first multiplied by -K, then added to itself shifted up,
// then divided by I - K. Column L of LMAT holds coefficient L of every row,
// so each step runs down a column. Real is the format of every step: long
// double, or double where that gives the same results.
template <class Real>
class Basis {
 public:
  Basis(Mat lmat, int np) : lmat_(lmat), np_(np) {}

  // The rows up to M multiply by the factor of node M + 1, the others by
  // that of node M.
  void apply_factor(int m) const {
    rows(1, m, m + 1, m);
    rows(m + 1, np_, m, m);
  }

 private:
  // Rows FIRST..LAST, of M coefficients each, times (x - K)/(I - K), from the
  // top coefficient down: the top one is the one below it plus nothing, the
  // bottom one has nothing below it.
  void rows(int first, int last, int k, int m) const {
    column(m + 1, first, last, k, [&](int i) { return sum(lmat_(i, m), 0.0); });
    for (int l = m; l >= 2; --l) {
      column(l, first, last, k,
             [&](int i) { return sum(lmat_(i, l - 1), scaled(lmat_(i, l), k)); });
    }
    column(1, first, last, k, [&](int i) { return scaled(lmat_(i, 1), k); });
  }

  static double scaled(double c, int k) { return static_cast<double>(-(static_cast<Real>(c) * k)); }
  static double sum(double a, double b) { return static_cast<double>(static_cast<Real>(a) + b); }

  // Coefficient L of rows FIRST..LAST: its new value over I - K.
  template <class Numerator>
  void column(int l, int first, int last, int k, Numerator numerator) const {
    for (int i = first; i <= last; ++i) {
      lmat_(i, l) = static_cast<double>(numerator(i) / static_cast<Real>(i - k));
    }
  }

  Mat lmat_;
  int np_;
};

// WVEC is left as building the rows one by one in its two work rows leaves
// it, with those of the last row, L_NP: after an odd number of factors (NP
// even) its last product is in row 2, otherwise in row 1; the other row holds
// the product before it, and row 1 at column NP the zero it was cleared with.
template <class Real>
void build_basis(const Mat& lmat, const Mat& wvec, int np) {
  const int last = np % 2 == 0 ? 2 : 1;
  const Basis<Real> basis(lmat, np);
  for (int i = 1; i <= np; ++i) lmat(i, 1) = 1.0;
  for (int m = 1; m < np; ++m) {
    if (m == np - 1) {
      for (int l = 1; l < np; ++l) wvec(3 - last, l) = lmat(np, l);
    }
    basis.apply_factor(m);
  }
  for (int l = 1; l <= np; ++l) wvec(last, l) = lmat(np, l);
  if (last == 2) wvec(1, np) = 0.0;
}

// The ND-th derivative's coefficient J: ND passes, each multiplying a
// coefficient by its position and moving it down by one, take CVEC(J + ND)
// through the factors J + ND - 1 down to J, stored after each one.
template <class Real>
double derivative_coefficient(const double* cvec, int j, int nd) {
  double c = cvec[j + nd - 1];
  for (int factor = j + nd - 1; factor >= j; --factor) {
    c = static_cast<double>(static_cast<Real>(factor) * c);
  }
  return c;
}

}  // namespace

void LAGBAS(double* LMAT, double* WVEC, const std::int16_t& NMAX, const std::int16_t& NP,
            std::int16_t& IERR) {
  IERR = 0;
  if (NP > NMAX) {
    IERR = 1;
    return;
  }
  const Mat lmat(LMAT, NMAX);
  const Mat wvec(WVEC, 2);
  if (NP <= PLAIN_DOUBLE_BASIS) {
    build_basis<double>(lmat, wvec, NP);
  } else {
    build_basis<long double>(lmat, wvec, NP);
  }
}

void POLDER(double* CVEC, const std::int16_t& NMAX, const std::int16_t& ND,
            const std::int16_t& NP) {
  // ND = 0 changes nothing; a negative ND or an NP beyond the vector is
  // never passed and leaves the vector as it is.
  if (ND <= 0 || NP > NMAX) return;
  // In place: coefficient J is made from CVEC(J + ND), which no earlier one
  // has overwritten.
  const Vec cvec(CVEC);
  for (int j = 1; j <= NP - ND; ++j) {
    cvec(j) = NP <= EXACT_PRODUCTS ? derivative_coefficient<double>(CVEC, j, ND)
                                   : derivative_coefficient<long double>(CVEC, j, ND);
  }
  for (int k = std::max(1, NP - ND + 1); k <= NMAX; ++k) cvec(k) = 0.0;
}

}  // namespace talmo::engine
