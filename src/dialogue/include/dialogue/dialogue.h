// The dialogue: banner, introduction, help and prompt, one request a line,
// until a blank line or the end of input.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "console/console.h"
#include "dialogue/weights.h"
#include "screen/writer.h"

namespace talmo::dialogue {

// The fixed texts 1 to 22, each ending with its marker, in the order of the
// first screen.
extern const std::string_view TEXTS[22];

// Texts 1 to 10, shown once at the start; texts 11 to 20, shown at the start
// and again after every rejected request; texts 21 and 22, before every read.
inline constexpr std::span<const std::string_view> OPENING{TEXTS, 10};
inline constexpr std::span<const std::string_view> HELP{TEXTS + 10, 10};
inline constexpr std::span<const std::string_view> PROMPT{TEXTS + 20, 2};

// Written to standard output when the dialogue ends.
inline constexpr std::string_view CLOSING = "Stop - Program terminated.\r\n";

// The length of the first N characters of text without trailing blanks and NULs.
std::int16_t LENTRM(const char* text, const std::int16_t& N);

// Runs the whole dialogue: its texts go to the screen through the writer, its
// lines come from the console, its weights from the engine (the faithful one
// when none is given). Returns the exit status.
int run(console::Console& console, screen::Writer& screen);
int run(console::Console& console, screen::Writer& screen, Engine& engine);

}  // namespace talmo::dialogue
