// The C interface of talmo/filter.hpp.
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "filter/edge_modes.h"
#include "gaps.h"
#include "kernel.h"
#include "message.h"
#include "plan.h"
#include "series.h"
#include "talmo/filter.hpp"
#include "workers.h"

// The handle C callers hold. It owns its plan, and the apply functions take it as const.
struct talmo_filter {
  talmo::filter::Plan plan;
};

namespace talmo::filter {
namespace {

// A field of the design as the int a C caller may have stored there, any
// value at all; none when it is not one of first..last.
template <class Enum>
std::optional<Enum> valid(const Enum& field, Enum first, Enum last) {
  // The copy below takes sizeof(int) bytes from the field, so an enum of another size would be
  // read past its end or only in part.
  static_assert(sizeof(Enum) == sizeof(int));
  int value = 0;
  // The bytes are copied into an int because reading an out-of-range value as an enum may be
  // undefined, which would let the compiler drop the range test.
  std::memcpy(&value, &field, sizeof value);
  if (value < first || value > last) return std::nullopt;
  return static_cast<Enum>(value);
}

// The design's request, or why there is none.
std::string request_of(const talmo_filter_design* d, Request& r) {
  if (d == nullptr) return "the design must not be NULL";
  // A NaN compares false with 0, so without isfinite it would pass the second test.
  if (!std::isfinite(d->spacing) || d->spacing <= 0) return "the spacing must be greater than 0";
  if (!std::isfinite(d->position)) return "the position must be from 1 to NP";
  // The ends of the table serve as the range, which holds only while EDGE_MODES is in ascending
  // order of edges with no gaps.
  const std::optional<talmo_edges> edges =
      valid(d->edges, EDGE_MODES.front().edges, EDGE_MODES.back().edges);
  if (!edges) return "the edges must be " + edge_mode_names();
  const std::optional<talmo_method> method = valid(d->method, TALMO_METHOD_AUTO, TALMO_METHOD_FFT);
  if (!method) return "the method must be auto, direct or fft";
  // np, degree, nd and cval are copied unchecked; the caller hands the request to make_plan, which
  // can still refuse it with an error of its own.
  r.np = d->np;
  r.degree = d->degree;
  r.nd = d->nd;
  r.spacing = d->spacing;  // exactly
  // A position of 0 counts as not given and leaves the one Request starts with.
  if (d->position != 0) r.position = d->position;
  r.edges = *edges;
  r.cval = d->cval;
  r.method = *method;
  return {};
}

}  // namespace
}  // namespace talmo::filter

extern "C" {

// Returns a handle the caller must release with talmo_filter_free, or NULL with the reason told in
// message. An empty error from request_of means the request is complete.
talmo_filter* talmo_filter_new(const talmo_filter_design* design, char* message,
                               size_t message_size) {
  using namespace talmo::filter;
  try {
    Request request;
    std::string error = request_of(design, request);
    if (error.empty()) {
      Planned planned = make_plan(request);
      // The plan is moved into the handle; if new throws, the handler below reports it.
      if (planned.plan) return new talmo_filter{std::move(*planned.plan)};
      error = std::move(planned.error);
    }
    tell(error, message, message_size);
  } catch (const std::bad_alloc&) {
    tell("out of memory", message, message_size);
  }
  return nullptr;
}

// Deleting a null pointer does nothing, so NULL may be passed.
void talmo_filter_free(talmo_filter* filter) { delete filter; }

int talmo_filter_apply(const talmo_filter* filter, const double* x, size_t n, ptrdiff_t x_stride,
                       double* y, ptrdiff_t y_stride) {
  return talmo_filter_apply_on(filter, x, n, x_stride, y, y_stride, 0);
}

int talmo_filter_apply_on(const talmo_filter* filter, const double* x, size_t n,
                          ptrdiff_t x_stride, double* y, ptrdiff_t y_stride, int threads) {
  // Origin 0 and length n make the n samples the whole series.
  return talmo_filter_apply_at(filter, x, n, x_stride, y, y_stride, threads, 0, n);
}

int talmo_filter_apply_at(const talmo_filter* filter, const double* x, size_t n, ptrdiff_t x_stride,
                          double* y, ptrdiff_t y_stride, int threads, ptrdiff_t origin,
                          size_t length) {
  using namespace talmo::filter;
  // An empty series may come with null x and y, but a filter is required even then.
  if (filter == nullptr || (n > 0 && (x == nullptr || y == nullptr))) return TALMO_FILTER_NULL;
  try {
    // A C caller cannot catch C++ exceptions, so the two handled below are turned into a status.
    return apply(filter->plan, x, n, x_stride, y, y_stride, Workers::wanted(threads),
                 Place{origin, length});
  } catch (const std::bad_alloc&) {
    return TALMO_FILTER_NO_MEMORY;
  } catch (const std::system_error&) {  // no thread could be started
    return TALMO_FILTER_NO_MEMORY;
  }
}

int talmo_filter_gappy(const talmo_filter* filter, const double* x, size_t n, ptrdiff_t x_stride,
                       double* y, ptrdiff_t y_stride, int threads, size_t min_points,
                       int keep_gaps, size_t* unfit) {
  using namespace talmo::filter;
  // Cleared before the checks, so that a refused call leaves 0 rather than an old count; unfit
  // itself may be NULL.
  if (unfit) *unfit = 0;
  if (filter == nullptr || (n > 0 && (x == nullptr || y == nullptr))) return TALMO_FILTER_NULL;
  try {
    // Any nonzero keep_gaps counts as true, such as 2 or -1.
    return apply_gappy(filter->plan, x, n, x_stride, y, y_stride, Workers::wanted(threads),
                       GapRule{min_points, keep_gaps != 0}, unfit);
  } catch (const std::bad_alloc&) {
    return TALMO_FILTER_NO_MEMORY;
  } catch (const std::system_error&) {  // no thread could be started
    return TALMO_FILTER_NO_MEMORY;
  }
}

size_t talmo_filter_reach(const talmo_filter* filter) {
  // A null filter gives 0 here, as there is no status to return.
  return filter == nullptr ? 0 : talmo::filter::reach(filter->plan);
}

size_t talmo_filter_threads(int threads) { return talmo::filter::Workers::wanted(threads); }

const char* talmo_filter_kernel(void) { return talmo::filter::kernel_in_use().name; }

}  // extern "C"
