/*
 * Makes arbitrary bytes fit to print. shown walks the text from the front, taking one printable
 * ASCII byte, one character that printable_utf8 accepts, or one escaped byte at a time.
 * utf8_locale supplies the default for whether UTF-8 may pass.
 */
#include "io/shown.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdio>

namespace talmo::io {
namespace {

// The length of the printable UTF-8 character that text starts with, or 0:
// no overlong forms, no surrogates, nothing beyond U+10FFFF, and no C1
// controls.
std::size_t printable_utf8(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t c = 0;
  // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 only values beyond
  // U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    c = (c << 6) | (byte(i) & 0x3Fu);
  }
  // Indexed by length: E0 80 80 decodes to 0, below the 0x800 that three bytes need, and is
  // refused.
  constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < SMALLEST[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c < 0xA0) return 0;
  return length;
}

}  // namespace

bool utf8_locale() {
  const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;
  const bool utf8 = std::string_view(::nl_langinfo_l(CODESET, locale)) == "UTF-8";
  ::freelocale(locale);
  return utf8;
}

std::string shown(std::string_view text, bool utf8) {
  std::string out;
  std::size_t characters = 0;
  while (!text.empty() && characters < SHOWN_LONGEST) {
    const auto byte = static_cast<unsigned char>(text.front());
    std::size_t length = byte >= 0x20 && byte < 0x7f ? 1 : 0;
    if (length == 0 && utf8) length = printable_utf8(text);
    if (length > 0) {
      out.append(text.substr(0, length));
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out.append(escape);
      // Only the one byte is used up, so the bytes after a bad lead are judged afresh.
      length = 1;
    }
    text.remove_prefix(length);
    // An escape counts as one character though it prints four.
    ++characters;
  }
  if (!text.empty()) out.append("...");
  return out;
}

}  // namespace talmo::io
