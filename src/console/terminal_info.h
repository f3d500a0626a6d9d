// What a terminal can show: a screen drawn with cursor addressing, or only
// lines of text; UTF-8, or only ASCII.
#pragma once

#include "cp437.h"

namespace talmo::console {

// Whether the terminal database knows the terminal type `term` (TERM, or
// nullptr when it is unset) as one that can move the cursor anywhere.
bool can_draw_screen(const char* term);

// The character set of the locale that the environment names (LC_ALL,
// LC_CTYPE, LANG), without making it the program's own.
Charset locale_charset();

}  // namespace talmo::console
