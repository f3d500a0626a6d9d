#include "terminal_info.h"

#include "io/shown.h"

// The terminal database, last: its header defines many short macros.
#include <term.h>

namespace talmo::console {

bool can_draw_screen(const char* term) {
  if (term == nullptr || *term == '\0') return false;
  int found = 0;
  // With somewhere to put it, setupterm says how it went in found: 1 when it knows the type.
  if (setupterm(term, -1, &found) != 0 || found != 1) return false;
  // A null pointer when the type lacks it ("cup" is a string capability, so
  // the answer for a name that is none cannot come).
  const bool can = tigetstr("cup") != nullptr;
  del_curterm(cur_term);
  return can;
}

Charset locale_charset() {
  return io::utf8_locale() ? Charset::Utf8 : Charset::Ascii;
}

}  // namespace talmo::console
