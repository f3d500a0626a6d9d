// The coefficient engine: the weights S(1..NP) whose sum with equally spaced
// data gives a smoothed, interpolated or extrapolated value, a derivative or
// an integral of the least-squares polynomial through the data.
//
// Every argument is passed by reference, the status word IERR last. Matrices
// are NMAX x NMAX doubles stored column by column with leading dimension NMAX,
// indices from 1; WVEC is 2 x NMAX in the same order. Nothing is allocated and
// nothing is read or written outside the caller's arrays.
#pragma once

#include <cstdint>

namespace talmo {

// The largest NP, and the leading dimension of every matrix of the engine.
inline constexpr std::int16_t NMAX = 20;

namespace engine {

// Element (I, J) of a column-major matrix with leading dimension LD, indices from 1.
class Mat {
 public:
  Mat(double* base, std::int16_t ld) : base_(base), ld_(ld) {}
  double& operator()(int i, int j) const { return base_[(j - 1) * ld_ + (i - 1)]; }

 private:
  double* base_;
  std::int16_t ld_;
};

// Element I of a vector, indices from 1.
class Vec {
 public:
  explicit Vec(double* base) : base_(base) {}
  double& operator()(int i) const { return base_[i - 1]; }

 private:
  double* base_;
};

// The arrays of one STENCIL call, in a block its caller owns.
struct Workspace {
  double S[NMAX];
  double SMAT[NMAX * NMAX];
  double WRK1[NMAX * NMAX];
  double WRK2[NMAX * NMAX];
  double LMAT[NMAX * NMAX];
  double WVEC[2 * NMAX];
};

void STENCIL(double* S, double* SMAT, double* WRK1, double* WRK2, double* LMAT, double* WVEC,
             const std::int16_t& NMAX, const std::int16_t& NP, const std::int16_t& ND,
             const std::int16_t& NS, const std::int16_t& NI, std::int16_t& IERR);

void LAGBAS(double* LMAT, double* WVEC, const std::int16_t& NMAX, const std::int16_t& NP,
            std::int16_t& IERR);

void POLDER(double* CVEC, const std::int16_t& NMAX, const std::int16_t& ND, const std::int16_t& NP);

double GRAMPL(const std::int16_t& NP, const std::int16_t& K, const double& X);

double BINOM(const std::int16_t& N, const std::int16_t& M);

void SMOOTH(double* SMAT, double* WRK1, double* WRK2, const std::int16_t& NMAX,
            const std::int16_t& NP, const std::int16_t& NS, std::int16_t& IERR);

}  // namespace engine
}  // namespace talmo
