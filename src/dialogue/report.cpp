/*
 * Turns a checked request into the lines of the result table. The engine fills the weights and a
 * status; a nonzero status puts an error line ahead of the header, then come one row per point and
 * the two closing figures. Both the rows and sums_of read the engine's own array, so no other
 * weights call may come between.
 */
#include "report.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <string_view>

#include "arithmetic/extended.h"
#include "format.h"

namespace talmo::dialogue {
namespace {

constexpr std::string_view HEADER = " I        S(I)<";

// Composes the pieces in LINE, then "<" and blanks to the end, and shows it.
void show_line(screen::Writer& screen, char (&LINE)[80],
               std::initializer_list<std::string_view> pieces) {
  // The pieces may total at most 79 characters, as the marker needs the last place.
  char* end = LINE;
  for (const std::string_view piece : pieces) end = std::copy(piece.begin(), piece.end(), end);
  *end++ = '<';
  std::fill(end, std::end(LINE), ' ');
  screen.TXTOUT(std::string_view(LINE, sizeof LINE));
}

}  // namespace

Sums sums_of(const double* S, std::int16_t NP) {
  Sums r{0, 0};
  for (std::int16_t I = 1; I <= NP; ++I) {
    const long double x = S[I - 1];
    r.SUMS = static_cast<double>(x + r.SUMS);
    r.VMAG = static_cast<double>(x * x + r.VMAG);
  }
  // VMAG holds the sum of squares until here: weights 0.5 and 0.5 give 0.5, then a root of about
  // 0.7071.
  r.VMAG = static_cast<double>(std::sqrt(static_cast<long double>(r.VMAG)));
  return r;
}

const double* FaithfulEngine::weights(std::int16_t NP, std::int16_t NI, std::int16_t ND,
                                      std::int16_t NS, std::int16_t& IERR) {
  const std::int16_t nmax = NMAX;
  engine::Workspace& w = workspace_;
  // STENCIL takes ND, NS, NI where weights takes NI, ND, NS; all are 16-bit integers, so the
  // compiler would accept a swap.
  engine::STENCIL(w.S, w.SMAT, w.WRK1, w.WRK2, w.LMAT, w.WVEC, nmax, NP, ND, NS, NI, IERR);
  return w.S;
}

void report(const Request& request, Engine& engine, char (&LINE)[80], screen::Writer& screen) {
  std::int16_t IERR = 0;
  const double* S = engine.weights(request.NP, request.NI, request.ND, request.NS, IERR);
  if (IERR != 0) show_line(screen, LINE, {"ERROR:", format_whole(IERR, 2)});

  screen.TXTOUT(HEADER);
  for (std::int16_t I = 1; I <= request.NP; ++I) {
    show_line(screen, LINE, {format_row(I, S[I - 1])});
  }
  const Sums sums = sums_of(S, request.NP);
  show_line(screen, LINE, {"the sum of the vector components=", format_general(sums.SUMS)});
  show_line(screen, LINE, {"the magnitude of the vector=", format_general(sums.VMAG)});
}

}  // namespace talmo::dialogue
