// The sums a double sum cannot be trusted with: the outputs of rows whose
// weights' 1-norm is above CONDITIONED, as exact dot products rounded once,
// and a sum of finite samples that came out not finite.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "plan.h"

namespace talmo::filter {

// w·x over w's samples: exactly, rounded once, when the row's exact form is
// kept and every sample is finite; otherwise as the kernel sums, again at a
// scale that cannot overflow when finite samples gave no finite sum.
double row_sum(const std::vector<double>& w, const std::optional<ExactRow>& exact, const double* x);

// The outputs of the first (tail false) or the last window's fitted edge,
// from its np samples x: its rows' sums, or what they take of the window
// projected on the plan's basis (its value or derivative at their samples,
// its integral over their steps).
std::vector<double> edge_outputs(const Plan& plan, bool tail, const double* x);

// Whether every output of the centre row is an exact dot product, whatever
// the kernel gives.
bool centre_exact(const Plan& plan);

// The kernel's outputs y[0..n) of the centre row over x[0..n + m - 1),
// settled as row_sum would give each.
void settle(const Plan& plan, const double* x, std::size_t n, double* y);

// The same with centre_exact(plan) given, for a caller that settles a chunk
// in pieces.
void settle(const Plan& plan, bool exactly, const double* x, std::size_t n, double* y);

}  // namespace talmo::filter
