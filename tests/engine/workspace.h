// The arrays a caller hands to the engine, each between guard blocks that no
// call may touch, filled with a pattern so that an untouched element shows.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/engine.h"

namespace talmo::engine::testing {

template <std::size_t N>
class Guarded {
 public:
  static constexpr std::size_t GUARD = 8;

  Guarded() { fill(); }

  double* data() { return cells_.data() + GUARD; }
  const double* data() const { return cells_.data() + GUARD; }
  double& operator()(int i) { return data()[i - 1]; }
  double operator()(int i) const { return data()[i - 1]; }

  // Every cell, guards included, a distinct value that no computation yields.
  void fill() {
    for (std::size_t e = 0; e < cells_.size(); ++e) {
      cells_[e] = -7777.0 - 0.25 * static_cast<double>(e);
    }
  }
  bool guards_intact() const {
    const Guarded pristine;
    return std::memcmp(cells_.data(), pristine.cells_.data(), GUARD * sizeof(double)) == 0 &&
           std::memcmp(cells_.data() + GUARD + N, pristine.cells_.data() + GUARD + N,
                       GUARD * sizeof(double)) == 0;
  }
  bool same_bits(const Guarded& other) const {
    return std::memcmp(cells_.data(), other.cells_.data(), sizeof(cells_)) == 0;
  }

 private:
  std::array<double, N + 2 * GUARD> cells_;
};

using Vector = Guarded<NMAX>;
using Matrix = Guarded<NMAX * NMAX>;

inline double at(const Matrix& m, int i, int j) { return m.data()[(j - 1) * NMAX + (i - 1)]; }
inline double& at(Matrix& m, int i, int j) { return Mat(m.data(), NMAX)(i, j); }

using StencilRoutine = decltype(&STENCIL);

// STENCIL, or a routine of its kind, on the arrays of A of capacity NMAX.
template <class Arrays>
std::int16_t call_stencil(StencilRoutine routine, Arrays& a, int nmax, int np, int ni, int nd,
                          int ns) {
  const auto capacity = static_cast<std::int16_t>(nmax);
  const auto NP = static_cast<std::int16_t>(np);
  const auto NI = static_cast<std::int16_t>(ni);
  const auto ND = static_cast<std::int16_t>(nd);
  const auto NS = static_cast<std::int16_t>(ns);
  routine(a.S.data(), a.SMAT.data(), a.WRK1.data(), a.WRK2.data(), a.LMAT.data(), a.WVEC.data(),
          capacity, NP, ND, NS, NI, a.IERR);
  return a.IERR;
}

// The arrays of an engine::Workspace, each between its guards, and the status.
struct GuardedWorkspace {
  Vector S;
  Matrix SMAT, WRK1, WRK2, LMAT;
  Guarded<2 * NMAX> WVEC;
  std::int16_t IERR = 99;

  std::int16_t stencil(int np, int ni, int nd, int ns, StencilRoutine routine = STENCIL) {
    return call_stencil(routine, *this, NMAX, np, ni, nd, ns);
  }

  void fill() {
    S.fill();
    SMAT.fill();
    WRK1.fill();
    WRK2.fill();
    LMAT.fill();
    WVEC.fill();
  }
  bool guards_intact() const {
    return S.guards_intact() && SMAT.guards_intact() && WRK1.guards_intact() &&
           WRK2.guards_intact() && LMAT.guards_intact() && WVEC.guards_intact();
  }
  bool same_bits(const GuardedWorkspace& other) const {
    return S.same_bits(other.S) && SMAT.same_bits(other.SMAT) && WRK1.same_bits(other.WRK1) &&
           WRK2.same_bits(other.WRK2) && LMAT.same_bits(other.LMAT) && WVEC.same_bits(other.WVEC);
  }
};

// The closing figures of the report, summed as the report sums them: each
// step in extended precision, each running sum stored as a double.
struct Sums {
  double sum = 0.0;
  double magnitude = 0.0;
};

inline Sums sums_of(const Vector& s, int np) {
  Sums r;
  for (int i = 1; i <= np; ++i) {
    r.sum = static_cast<double>(static_cast<long double>(s(i)) + r.sum);
    r.magnitude = static_cast<double>(static_cast<long double>(s(i)) * s(i) + r.magnitude);
  }
  r.magnitude = static_cast<double>(std::sqrt(static_cast<long double>(r.magnitude)));
  return r;
}

// A value as the report's rows show it, in units of the fifth decimal.
inline long long fifth_decimals(double v) { return std::llround(v * 1e5); }

}  // namespace talmo::engine::testing
