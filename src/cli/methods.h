// The values of `talmo filter --method` and `--missing`.
#pragma once

#include "choices.h"
#include "filter/uneven.h"
#include "talmo/filter.hpp"

namespace talmo::cli {

// The default first; the manual page's --method entry describes each.
inline constexpr Choice<talmo_method> METHODS[] = {
    {"auto", TALMO_METHOD_AUTO, "the default"},
    {"direct", TALMO_METHOD_DIRECT, ""},
    {"fft", TALMO_METHOD_FFT, ""},
};

// The first is the default of evenly spaced samples, the second that of the
// uneven options, which take no other; the manual page's --missing entry
// describes each.
inline constexpr Choice<filter::Missing> MISSING[] = {
    {"propagate", filter::Missing::PROPAGATE, "the default without --x"},
    {"omit", filter::Missing::OMIT, "left out of every fit"},
};

}  // namespace talmo::cli
