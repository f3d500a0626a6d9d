#include "terminal_info.h"

#include <langinfo.h>
#include <locale.h>

#include <string_view>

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
  const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return Charset::Ascii;
  const bool utf8 = std::string_view(::nl_langinfo_l(CODESET, locale)) == "UTF-8";
  ::freelocale(locale);
  return utf8 ? Charset::Utf8 : Charset::Ascii;
}

}  // namespace talmo::console
