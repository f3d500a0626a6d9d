// The main loop: banner, introduction, help and prompt, one request a line,
// until a blank line or the end of input.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"

namespace talmo::dialogue {

// The length of the first N characters of text without trailing blanks and NULs.
std::int16_t LENTRM(const char* text, const std::int16_t& N);

// The dialogue's fixed texts 1 to 22, each ending with its marker.
extern const std::string_view TEXTS[22];

inline constexpr std::string_view CLOSING = "Stop - Program terminated.\r\n";

// Runs the whole dialogue on the console; returns the exit status.
int run(console::Console& console);

}  // namespace talmo::dialogue
