// Any bytes as a series at uneven abscissae with gaps and standard
// deviations, filtered in memory by talmo_filter_uneven: the status is one
// of its own, a refusal has one printable sentence and names a sample that
// is at fault, and a filtered series has NaN exactly at its kept gaps and
// at the outputs it counts as having too few samples.
//
// The first four bytes choose the design:
//   0: NP = 2 + b % 12, or a span of 1 + b % 12 when bit 7 is set;
//   1: the degree, b % 8 (taken as given: it may be refused); bits 3-4 ND;
//   2: min_points, b % 8; bit 3 keep_gaps; bit 4 standard deviations;
//   3: bit 0 standard errors.
// Then three bytes a sample: the step to its abscissa (0 repeats it, 255
// goes back by one), its value (-128 a gap), its standard deviation's
// sixteenths (0 a refused one).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "checks.h"
#include "talmo/filter.hpp"

namespace {

using talmo::fuzz::printable_text;
using talmo::fuzz::require;

constexpr std::size_t HEADER = 4;
constexpr std::size_t SAMPLE = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < HEADER) return 0;
  talmo_uneven_design d{};
  if (data[0] & 0x80) {
    d.span = 1 + data[0] % 12;
  } else {
    d.np = 2 + data[0] % 12;
  }
  d.degree = data[1] % 8;
  d.nd = (data[1] >> 3) % 4;
  d.min_points = data[2] % 8;
  d.keep_gaps = (data[2] >> 3) & 1;
  const bool weighted = (data[2] >> 4) & 1;
  const bool errors = data[3] & 1;

  const std::size_t n = (size - HEADER) / SAMPLE;
  std::vector<double> t(n), y(n), sigma(n), out(n), std_error(n);
  double at = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* s = data + HEADER + i * SAMPLE;
    at += s[0] == 255 ? -1.0 : s[0] / 16.0;
    t[i] = at;
    y[i] = s[1] == 128 ? std::numeric_limits<double>::quiet_NaN() : (static_cast<int>(s[1]) - 128) / 8.0;
    sigma[i] = s[2] / 16.0;
  }
  std::size_t unfit = 0;
  std::size_t where = 0;
  char message[200] = "";
  const int status = talmo_filter_uneven(&d, t.data(), y.data(), weighted ? sigma.data() : nullptr, n,
                                         out.data(), errors ? std_error.data() : nullptr, &unfit,
                                         &where, message, sizeof message);
  require(status >= TALMO_UNEVEN_OK && status <= TALMO_UNEVEN_NULL, "a status of its own");
  if (status != TALMO_UNEVEN_OK) {
    require(message[0] != '\0' && printable_text(message), "one printable sentence");
    // The abscissae here are finite: a fault is one that fails to increase.
    if (status == TALMO_UNEVEN_BAD_ABSCISSA)
      require(where > 0 && where < n && !(t[where] > t[where - 1]), "the abscissa at fault");
    if (status == TALMO_UNEVEN_BAD_SIGMA)
      require(where < n && weighted && !(sigma[where] > 0), "the sigma at fault");
    return 0;
  }
  std::size_t not_a_number = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const bool kept_gap = d.keep_gaps && std::isnan(y[i]);
    if (kept_gap) require(std::isnan(out[i]), "a kept gap stays NaN");
    if (!kept_gap && std::isnan(out[i])) ++not_a_number;
  }
  require(not_a_number == unfit, "NaN where too few samples, and only there");
  return 0;
}
