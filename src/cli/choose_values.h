// The values of talmo choose's --criterion and --picture.
#pragma once

#include <span>

#include "choices.h"
#include "options.h"
#include "talmo/filter.hpp"

namespace talmo::cli {

inline constexpr Choice<talmo_criterion> CRITERIA[] = {
    {"loo", TALMO_CRITERION_LOO, "leave-one-out, the default"},
    {"gcv", TALMO_CRITERION_GCV, "generalised cross-validation"},
};

// text, csv and json: the formats that hold a table of numbers.
constexpr std::span<const Choice<Format>> TABLE_FORMATS = std::span(FORMATS).first(3);

enum class Picture { NONE, TERMINAL, SVG };

inline constexpr Choice<Picture> PICTURES[] = {
    {"terminal", Picture::TERMINAL, "braille or ASCII cells, in colour on a terminal"},
    {"svg", Picture::SVG, "an SVG image"},
};

}  // namespace talmo::cli
