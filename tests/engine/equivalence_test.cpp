// The engine computes in its own order, faster than the plain one; every
// double it stores must still be the plain order's, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/reference.h"
#include "engine/workspace.h"

namespace talmo::engine::testing {
namespace {

// The first element whose bits differ, as "LMAT[37]", or "" when none does.
template <std::size_t N>
std::string first_difference(const char* name, const Guarded<N>& a, const Guarded<N>& b) {
  for (std::size_t e = 0; e < N; ++e) {
    if (std::memcmp(a.data() + e, b.data() + e, sizeof(double)) != 0) {
      std::ostringstream out;
      out << name << "[" << e << "] " << a.data()[e] << " vs " << b.data()[e];
      return out.str();
    }
  }
  return "";
}

std::string first_difference(const GuardedWorkspace& a, const GuardedWorkspace& b) {
  for (const std::string& d :
       {first_difference("S", a.S, b.S), first_difference("SMAT", a.SMAT, b.SMAT),
        first_difference("WRK1", a.WRK1, b.WRK1), first_difference("WRK2", a.WRK2, b.WRK2),
        first_difference("LMAT", a.LMAT, b.LMAT), first_difference("WVEC", a.WVEC, b.WVEC)}) {
    if (!d.empty()) return d;
  }
  return a.same_bits(b) ? "" : "a guard cell";
}

std::vector<int> points_for(int np) {
  return {-32768, -1000, -1, 0, 1, 2, np / 2, np - 1, np, np + 1, 2 * np, 1000, 32767};
}

TEST(FastOrder, EveryStoredDoubleIsThePlainOrders) {
  GuardedWorkspace fast, plain;
  for (int np = 1; np <= NMAX; ++np) {
    for (int nd = -1; nd <= np + 1; ++nd) {
      for (int ns = 0; ns < np; ++ns) {
        for (const int ni : points_for(np)) {
          fast.fill();
          plain.fill();
          ASSERT_EQ(fast.stencil(np, ni, nd, ns),
                    plain.stencil(np, ni, nd, ns, reference::STENCIL<long double>));
          ASSERT_EQ(first_difference(fast, plain), "")
              << "NP,NI,ND,NS = " << np << "," << ni << "," << nd << "," << ns;
        }
      }
    }
  }
}

// The work rows that LAGBAS leaves behind match too.
TEST(FastOrder, LagrangeBasisAndItsWorkRows) {
  for (int np = 1; np <= NMAX; ++np) {
    GuardedWorkspace fast, plain;
    const std::int16_t nmax = NMAX;
    const auto NP = static_cast<std::int16_t>(np);
    LAGBAS(fast.LMAT.data(), fast.WVEC.data(), nmax, NP, fast.IERR);
    reference::LAGBAS<long double>(plain.LMAT.data(), plain.WVEC.data(), nmax, NP, plain.IERR);
    ASSERT_EQ(first_difference(fast, plain), "") << "NP=" << np;
  }
}

TEST(FastOrder, ComparisonSeesASingleBitAndTheSignOfZero) {
  GuardedWorkspace a, b;
  EXPECT_EQ(first_difference(a, b), "");
  std::uint64_t bits;
  double* last = b.WRK2.data() + NMAX * NMAX - 1;
  std::memcpy(&bits, last, sizeof bits);
  bits ^= 1;
  std::memcpy(last, &bits, sizeof bits);
  EXPECT_NE(first_difference(a, b), "");
  a.fill();
  b.fill();
  a.S(1) = 0.0;
  b.S(1) = -0.0;
  EXPECT_NE(first_difference(a, b), "");
}

// Arrays of another capacity than the dialogue's 20, where the engine takes
// its other paths: beyond 20 points the Gram polynomials come from GRAMPL
// itself, beyond 40 the basis keeps the extended sums, beyond 2048 the
// derivative keeps the extended products.
struct Capacity {
  explicit Capacity(int n)
      : nmax(n),
        S(cells(n)),
        SMAT(cells(n * n)),
        WRK1(cells(n * n)),
        WRK2(cells(n * n)),
        LMAT(cells(n * n)),
        WVEC(cells(2 * n)) {}

  static std::vector<double> cells(int count) {
    std::vector<double> v(static_cast<std::size_t>(count));
    for (std::size_t e = 0; e < v.size(); ++e) v[e] = -7777.0 - 0.25 * static_cast<double>(e);
    return v;
  }
  bool same_bits(const Capacity& o) const {
    const auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
      return std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
    };
    return same(S, o.S) && same(SMAT, o.SMAT) && same(WRK1, o.WRK1) && same(WRK2, o.WRK2) &&
           same(LMAT, o.LMAT) && same(WVEC, o.WVEC) && IERR == o.IERR;
  }

  int nmax;
  std::vector<double> S, SMAT, WRK1, WRK2, LMAT, WVEC;
  std::int16_t IERR = 99;
};

TEST(FastOrder, StencilBeyondTwentyPoints) {
  const int nmax = 23;
  for (int np = 21; np <= nmax; ++np) {
    for (const int nd : {-1, 0, 1, np - 1}) {
      for (int ns = 0; ns < np; ++ns) {
        for (const int ni : {3, 1000}) {
          Capacity fast(nmax), plain(nmax);
          call_stencil(STENCIL, fast, nmax, np, ni, nd, ns);
          call_stencil(reference::STENCIL<long double>, plain, nmax, np, ni, nd, ns);
          ASSERT_TRUE(fast.same_bits(plain))
              << "NP,NI,ND,NS = " << np << "," << ni << "," << nd << "," << ns;
        }
      }
    }
  }
}

TEST(FastOrder, LagrangeBasisUpToFortyFourPoints) {
  const int nmax = 44;
  for (int np = NMAX + 1; np <= nmax; ++np) {
    Capacity fast(nmax), plain(nmax);
    const auto capacity = static_cast<std::int16_t>(nmax);
    const auto NP = static_cast<std::int16_t>(np);
    LAGBAS(fast.LMAT.data(), fast.WVEC.data(), capacity, NP, fast.IERR);
    reference::LAGBAS<long double>(plain.LMAT.data(), plain.WVEC.data(), capacity, NP, plain.IERR);
    ASSERT_TRUE(fast.same_bits(plain)) << "NP=" << np;
  }
}

// Beyond 2048 a product by a whole number can round twice in the extended
// format: 2121·(1/2099) stored from extended is one unit below the double
// product.
TEST(FastOrder, DerivativeOfAVeryLongPolynomial) {
  const int np = 2122;
  const double c = 1.0 / 2099;
  for (const int nd : {1, 2, 7}) {
    std::vector<double> fast = Capacity::cells(np);
    fast.back() = c;
    std::vector<double> plain = fast;
    const auto NP = static_cast<std::int16_t>(np);
    const auto ND = static_cast<std::int16_t>(nd);
    POLDER(fast.data(), NP, ND, NP);
    reference::POLDER<long double>(plain.data(), NP, ND, NP);
    ASSERT_EQ(std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(double)), 0)
        << "ND=" << nd;
    if (nd == 1) {
      EXPECT_EQ(fast[np - 2], 0x1.02aee50bd494cp+0);
      EXPECT_NE(fast[np - 2], 2121 * c);
    }
  }
}

// The same steps in plain double precision give other digits: the extended
// format is what the engine's printed weights rest on.
TEST(PlainDoubles, GiveOtherDigitsFarOutside) {
  GuardedWorkspace w;
  ASSERT_EQ(w.stencil(20, 30, 0, 19, reference::STENCIL<double>), 0);
  EXPECT_EQ(fifth_decimals(w.S(1)), -1198110);
}

}  // namespace
}  // namespace talmo::engine::testing
