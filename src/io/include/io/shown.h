// A user's text as the messages show it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace talmo::io {

// Whether the locale that the environment names (LC_ALL, LC_CTYPE, LANG)
// writes UTF-8, without making it the program's own.
bool utf8_locale();

// The text cut to its first SHOWN_LONGEST characters with "..." after it;
// printable characters as they are (the UTF-8 ones only when utf8 is true),
// every other byte as \xNN.
constexpr std::size_t SHOWN_LONGEST = 40;
std::string shown(std::string_view text, bool utf8 = utf8_locale());

}  // namespace talmo::io
