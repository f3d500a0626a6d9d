#include "number.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace talmo::cli {

void append_double(std::string& out, double x, int digits) {
  char text[32];
  const std::to_chars_result end = digits == 0 ? std::to_chars(std::begin(text), std::end(text), x)
                                               : std::to_chars(std::begin(text), std::end(text), x,
                                                               std::chars_format::general, digits);
  out.append(text, end.ptr);
}

std::string format_double(double x, int digits) {
  std::string out;
  append_double(out, x, digits);
  return out;
}

void append_whole(std::string& out, const mpz_class& z) {
  const std::size_t at = out.size();
  out.resize(at + mpz_sizeinbase(z.get_mpz_t(), 10) + 2);  // sign and terminator
  mpz_get_str(out.data() + at, 10, z.get_mpz_t());
  out.resize(at + std::strlen(out.data() + at));
}

void append_fraction(std::string& out, const mpq_class& q) {
  append_whole(out, q.get_num());
  if (q.get_den() == 1) return;
  out.push_back('/');
  append_whole(out, q.get_den());
}

std::string format_fraction(const mpq_class& q) {
  std::string out;
  append_fraction(out, q);
  return out;
}

std::string shown(std::string_view text) {
  constexpr std::size_t LONGEST = 40;
  std::string shown;
  for (const char c : text.substr(0, LONGEST)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      shown.push_back(c);
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      shown.append(escape);
    }
  }
  if (text.size() > LONGEST) shown.append("...");
  return shown;
}

}  // namespace talmo::cli
