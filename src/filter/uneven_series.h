// talmo_filter_uneven_on within the library: on a range of outputs, its
// running integral summed or left as the steps it sums; and the cost of a
// design's fits, by which the work is shared out.
#pragma once

#include <cstddef>

#include "kernel.h"
#include "talmo/filter.hpp"

namespace talmo::filter {

// About the operations of an output's fit: (degree + 1)^2 a sample of its
// window, a span's window counted at span_samples.
double fit_cost(const talmo_uneven_design& design, double span_samples);

// The outputs (at least 1) whose fits take about the work of `blocks`
// blocks on the increasing abscissae t[0..n-1], a span's windows counted at
// the samples they hold on average. A block, the work a thread takes at a
// time, is a few milliseconds of fits; the blocks do not change any output.
std::size_t outputs_of_work(const talmo_uneven_design& design, const double* t, std::size_t n,
                            std::size_t blocks);

// The outputs first..end - 1 of a series.
struct Outputs {
  std::size_t first;
  std::size_t end;
};

// talmo_filter_uneven_on with the outputs `outputs` alone written (every
// sample checked all the same; *unfit counts theirs), and the running
// integral (nd = -1) from 0 at the first of them as running says: its steps
// are each the right share of one sample and the left share of the next,
// from their own windows, so that a piece of a series gives the whole
// series' steps wherever its samples hold both windows.
int filter_uneven(const talmo_uneven_design* design, const double* t, const double* y,
                  const double* sigma, std::size_t n, Outputs outputs, double* out,
                  double* std_error, std::size_t* unfit, std::size_t* where, char* message,
                  std::size_t message_size, int threads, Running running);

}  // namespace talmo::filter
