#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "arithmetic/extended.h"
#include "format.h"
#include "engine/engine.h"
#include "screen/writer.h"

namespace talmo::dialogue {
namespace {

constexpr std::string_view HEADER = " I        S(I)<";

// The engine's arrays, and the report's own variables.
double S[NMAX];
double SMAT[NMAX * NMAX];
double WRK1[NMAX * NMAX];
double WRK2[NMAX * NMAX];
double LMAT[NMAX * NMAX];
double WVEC[2 * NMAX];
double SUMS;
double VMAG;
std::int16_t I;
std::int16_t IERR;

// Composes the pieces in LINE, then "<" and blanks to the end, and shows it.
void show_line(char (&LINE)[80], std::initializer_list<std::string_view> pieces) {
  char* end = LINE;
  for (const std::string_view piece : pieces) end = std::copy(piece.begin(), piece.end(), end);
  *end++ = '<';
  std::fill(end, std::end(LINE), ' ');
  screen::TXTOUT(std::string_view(LINE, sizeof LINE));
}

// Adds S(I) to the sum and its square to the sum of squares; the square is
// not rounded on its own.
void accumulate(double s) {
  const long double x = s;
  SUMS = static_cast<double>(x + SUMS);
  VMAG = static_cast<double>(x * x + VMAG);
}

}  // namespace

void report(const Request& request, char (&LINE)[80]) {
  const std::int16_t nmax = NMAX;
  engine::STENCIL(S, SMAT, WRK1, WRK2, LMAT, WVEC, nmax, request.NP, request.ND, request.NS,
                  request.NI, IERR);
  if (IERR != 0) show_line(LINE, {"ERROR:", format_whole(IERR, 2)});

  screen::TXTOUT(HEADER);
  SUMS = 0;
  VMAG = 0;
  for (I = 1; I <= request.NP; ++I) {
    show_line(LINE, {format_row(I, S[I - 1])});
    accumulate(S[I - 1]);
  }
  VMAG = static_cast<double>(std::sqrt(static_cast<long double>(VMAG)));

  show_line(LINE, {"the sum of the vector components=", format_general(SUMS)});
  show_line(LINE, {"the magnitude of the vector=", format_general(VMAG)});
}

}  // namespace talmo::dialogue
