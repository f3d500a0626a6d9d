// The checks the fuzz targets share: a failed one names the target and what
// failed, then aborts, which libFuzzer reports as a finding.
#pragma once

#include <errno.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace talmo::fuzz {

inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
  std::abort();
}

// The same double to the bit, any NaN matching any other.
inline bool same(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace talmo::fuzz
