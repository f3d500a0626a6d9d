// The PC's character set as the terminal and the record show it, and the
// characters typed on a keyboard that it holds.
#pragma once

#include <optional>
#include <string_view>

namespace talmo::console {

// What a terminal can show beyond ASCII: UTF-8, or nothing.
enum class Charset : unsigned char { Utf8, Ascii };

// Code page 437 as UTF-8; 00h shows as a blank.
std::string_view cp437_utf8(unsigned char code);
// The glyph of a code in a character set: in ASCII the nearest character,
// or "?" where none is near.
std::string_view cp437_glyph(unsigned char code, Charset charset);
// The code from 80h to FFh whose glyph is this character, if one is.
std::optional<unsigned char> cp437_high_code(char32_t code_point);

}  // namespace talmo::console
