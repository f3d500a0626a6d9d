// The checks the fuzz targets share: a failed one names the target and what
// failed, then aborts, which libFuzzer reports as a finding.
#pragma once

#include <errno.h>
#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>

namespace talmo::fuzz {

inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
  std::abort();
}

// The same double to the bit, any NaN matching any other.
inline bool same(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Text a message may show: printable ASCII, and valid UTF-8 of characters
// from U+00A0 on (no control of either range, no stray byte), as the C
// library's own decoder of a UTF-8 locale reads it.
inline bool printable_text(std::string_view text) {
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  require(utf8 != static_cast<locale_t>(nullptr), "no C.UTF-8 locale");
  const locale_t before = ::uselocale(utf8);
  std::mbstate_t state{};
  bool printable = true;
  while (printable && !text.empty()) {
    wchar_t c = 0;
    const std::size_t length = std::mbrtowc(&c, text.data(), text.size(), &state);
    printable = length != 0 && length <= text.size() &&
                ((c >= L' ' && c <= L'~') || (length > 1 && c >= 0xA0));
    if (printable) text.remove_prefix(length);
  }
  ::uselocale(before);
  return printable;
}

}  // namespace talmo::fuzz
