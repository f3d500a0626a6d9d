// Within the dialogue's range and where its arithmetic holds up (np up to
// 10, the point inside the samples), the faithful engine's doubles agree
// with the exact weights: to 1e-12 of the largest weight up to six points,
// and from there on the dialogue's power basis loses about a digit a point
// (its worst, the derivatives at the last point, is 3.7e-12 at seven
// points and 1.5e-9 at ten).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/engine.h"
#include "talmo/exact.hpp"

namespace talmo::exact {
namespace {

struct Stencil {
  std::array<double, NMAX> S{};
  std::array<double, NMAX * NMAX> SMAT{}, WRK1{}, WRK2{}, LMAT{};
  std::array<double, 2 * NMAX> WVEC{};

  void operator()(int np, int ni, int nd, int ns) {
    const std::int16_t nmax = NMAX;
    const auto np16 = static_cast<std::int16_t>(np);
    const auto ni16 = static_cast<std::int16_t>(ni);
    const auto nd16 = static_cast<std::int16_t>(nd);
    const auto ns16 = static_cast<std::int16_t>(ns);
    std::int16_t ierr = 0;
    engine::STENCIL(S.data(), SMAT.data(), WRK1.data(), WRK2.data(), LMAT.data(), WVEC.data(), nmax,
                    np16, nd16, ns16, ni16, ierr);
    ASSERT_EQ(ierr, 0);
  }
};

TEST(Exact, AgreesWithTheFaithfulEngineInsideTheSamples) {
  Tables tables;
  Stencil stencil;
  for (int np = 2; np <= 10; ++np) {
    for (int ni = 1; ni <= np; ++ni) {
      for (int nd = -1; nd < np; ++nd) {
        for (int ns = 0; ns < np; ++ns) {
          Request r;
          r.np = np;
          r.degree = degree_from_ns(np, ns);
          r.nd = nd;
          r.x = ni;
          const Result exact = weights(r, tables);
          ASSERT_TRUE(exact.weights) << exact.error;
          stencil(np, ni, nd, ns);
          const std::vector<double>& w = exact.weights->values;
          double largest = 0;
          for (const double v : w) largest = std::max(largest, std::fabs(v));
          const double tolerance =
              1e-12 * std::pow(10.0, std::max(0, np - 6)) * (largest > 0 ? largest : 1);
          for (int i = 0; i < np; ++i) {
            ASSERT_NEAR(stencil.S[i], w[i], tolerance)
                << np << " " << ni << " " << nd << " " << ns << ": S(" << i + 1 << ")";
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace talmo::exact
