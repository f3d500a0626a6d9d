#include "check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string_view>

#include "engine/engine.h"
#include "input/rdnums.h"

namespace talmo::dialogue {
namespace {

constexpr std::string_view INPUT_ERROR = "input error (hit RETURN to quit)<";

std::nullopt_t reject(screen::Writer& screen, std::string_view message) {
  screen.TXTOUT(message);
  screen.BEEP();
  return std::nullopt;
}

// The whole number nearest to x, halfway away from zero (std::round is exact,
// with no intermediate rounding). Outside the 16-bit range it is held at the
// nearer end when `held`, and has no value otherwise; a NaN never has one.
std::optional<std::int16_t> whole(float x, bool held) {
  constexpr std::int16_t LOWEST = std::numeric_limits<std::int16_t>::min();
  constexpr std::int16_t HIGHEST = std::numeric_limits<std::int16_t>::max();
  const float r = std::round(x);
  if (r >= LOWEST && r <= HIGHEST) return static_cast<std::int16_t>(r);
  if (!held || std::isnan(r)) return std::nullopt;
  return r < 0 ? LOWEST : HIGHEST;
}

// NP, NI, ND and NS from XIN, in this order; none when one cannot be had.
std::optional<Request> round_request(const float (&XIN)[4]) {
  const auto np = whole(XIN[0], true);
  const auto ni = whole(XIN[1], false);
  const auto nd = whole(XIN[2], true);
  const auto ns = whole(XIN[3], true);
  if (!np || !ni || !nd || !ns) return std::nullopt;
  return Request{*np, *ni, *nd, *ns};
}

// "NP can be no larger than 20<", composed in LINE.
std::string_view compose_np_limit(char (&LINE)[80]) {
  char text[sizeof LINE + 1];
  const int length = std::snprintf(text, sizeof text, "NP can be no larger than%3d<", NMAX);
  std::fill(std::copy(text, text + length, LINE), std::end(LINE), ' ');
  return {LINE, sizeof LINE};
}

}  // namespace

std::optional<Request> check_request(char (&LINE)[80], screen::Writer& screen) {
  const std::int16_t NCHAR = 80;
  std::int16_t NVALS = 4;
  float XIN[4] = {};
  std::int16_t NUSED = 0;
  std::int16_t IERR = 0;
  input::RDNUMS(LINE, NCHAR, NUSED, XIN, NVALS, IERR);
  if (IERR != 0) return reject(screen, INPUT_ERROR);
  const std::optional<Request> rounded = round_request(XIN);
  if (!rounded) return reject(screen, INPUT_ERROR);

  const auto [NP, NI, ND, NS] = *rounded;
  if (NP < 2) return reject(screen, "NP must be at least 2<");
  if (NP > NMAX) return reject(screen, compose_np_limit(LINE));
  if (ND < -1) return reject(screen, "ND must be at least -1<");
  if (ND >= NP) return reject(screen, "ND must be less than NP<");
  if (NS < 0) return reject(screen, "NS must be at least 0<");
  if (NS >= NP) return reject(screen, "NS must be less than NP<");
  return rounded;
}

}  // namespace talmo::dialogue
