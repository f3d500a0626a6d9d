// A filter's weights and where each row of them applies.
#pragma once

#include <gmpxx.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fft.h"
#include "filter/request.h"
#include "filter/weights_held.h"
#include "talmo/exact.hpp"
#include "talmo/filter.hpp"

namespace talmo::filter {

// A row's weights exactly, numerators over one denominator.
using ExactRow = talmo::exact::Unreduced;

// Above this 1-norm of its weights a row's double sum can lose more digits
// than the data's own rounding: its outputs are exact dot products instead.
inline constexpr double CONDITIONED = 1024;

// What making a filter may cost, counted before it starts, in nanoseconds
// of one core of an x86-64 server (the rows are shared out between
// threads): the exact forms of its rows, made of the Gram sums, and the
// doubles alone of the rows at the samples of a value or a derivative, made
// by the Christoffel–Darboux formula (plan.cpp counts them). A design whose
// rows would take more is refused. 10 s of one core: NP 1001 with fitted
// edges at every degree of a value (degree 900 about 1.4 s), and of a first
// derivative up to degree 183, whose edge rows may need their exact forms.
inline constexpr double COST_BUDGET = 1e10;

// The sum of a row's weights' magnitudes.
double one_norm(const std::vector<double>& row);

// A row whose exact form takes at most this many bytes keeps it whatever its
// norm, for the sums of finite samples that the kernel takes beyond the
// doubles' range.
inline constexpr std::size_t SMALL_ROW_BYTES = std::size_t{16} << 10;

// For a series x(0..n-1), output s is the sum of centre[k]·x(s - left + k)
// over k, with the samples beyond either end supplied as the edges say;
// with TALMO_EDGES_FIT the first and last outputs instead take their rows
// from head and tail, applied to the first and to the last np samples.
// With running set the sums are the steps of a running sum: output 0 is 0,
// output s the sum of the steps 1..s.
struct Plan {
  int np = 0;
  std::vector<double> centre;
  std::size_t left = 0;
  std::vector<std::vector<double>> head;  // outputs first .. first + head.size() - 1
  std::vector<std::vector<double>> tail;  // the last tail.size() outputs
  // The exact weights of each row above CONDITIONED or of at most
  // SMALL_ROW_BYTES, beside its doubles.
  std::optional<ExactRow> exact_centre;
  std::vector<std::optional<ExactRow>> exact_head;
  std::vector<std::optional<ExactRow>> exact_tail;
  // The fitted edges above ROWS_UP_TO_NP, without rows: degree + 1
  // orthonormal vectors of np values, the polynomials of the degree on the
  // window's samples, and the number of outputs at either edge.
  std::vector<std::vector<double>> basis;
  // Beside the basis, for a derivative or the running integral: each basis
  // polynomial's Chebyshev coefficients in the window's samples scaled to
  // [-1, 1] (orthonormal.h), of which the fit's are differentiated or
  // integrated.
  std::vector<std::vector<double>> chebyshev;
  std::size_t head_fit = 0;
  std::size_t tail_fit = 0;
  bool running = false;
  talmo_edges edges = TALMO_EDGES_FIT;
  double cval = 0;
  std::shared_ptr<const Overlap> overlap;  // the centre row by FFT; none: directly
  // What a window with gaps is fitted for (talmo_filter_gappy): the degree,
  // nd, the spacing, and where in the window (1 to np) the interior outputs
  // are taken.
  int degree = 0;
  int nd = 0;
  double spacing = 1;
  double position = 1;

  // The first output taken from weights.
  std::size_t first() const { return running ? 1 : 0; }
  // The number of outputs of the first and of the last window with fitted edges.
  std::size_t head_size() const { return basis.empty() ? head.size() : head_fit; }
  std::size_t tail_size() const { return basis.empty() ? tail.size() : tail_fit; }
};

// A request's plan, or one sentence that says which value is wrong and why.
struct Planned {
  std::optional<Plan> plan;
  std::string error;
};

Planned make_plan(const Request& request);

}  // namespace talmo::filter
