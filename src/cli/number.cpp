/*
 * Appends exact whole numbers and fractions to a string in decimal; fractions are expected in
 * lowest terms.
 */
#include "number.h"

#include <cstring>

namespace talmo::cli {

void append_whole(std::string& out, const mpz_class& z) {
  const std::size_t at = out.size();
  out.resize(at + mpz_sizeinbase(z.get_mpz_t(), 10) + 2);  // sign and terminator
  mpz_get_str(out.data() + at, 10, z.get_mpz_t());
  // mpz_sizeinbase can count one digit too many, so the string is cut at the terminator.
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

}  // namespace talmo::cli
