// The values of `talmo filter --method`.
#pragma once

#include "choices.h"
#include "talmo/filter.hpp"

namespace talmo::cli {

// The default first; the manual page's --method entry describes each.
inline constexpr Choice<talmo_method> METHODS[] = {
    {"auto", TALMO_METHOD_AUTO, "the default"},
    {"direct", TALMO_METHOD_DIRECT, ""},
    {"fft", TALMO_METHOD_FFT, ""},
};

}  // namespace talmo::cli
