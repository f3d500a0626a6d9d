// The arithmetic that the printed digits rest on: every step in the x87
// extended format (64-bit significand), rounded where it is stored, and
// never contracted or rearranged. Included by the code whose results depend
// on it; its target, talmo_arithmetic, carries the compiler settings.
#pragma once

#include <cfloat>

static_assert(LDBL_MANT_DIG == 64, "long double must be the x87 extended format");

#ifdef __FAST_MATH__
#error "the faithful arithmetic must not be built with -ffast-math"
#endif
