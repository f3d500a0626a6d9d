// The C header's integer type: the narrowest that holds a request's numbers.
#pragma once

#include <gmpxx.h>

#include <cstddef>
#include <string>

#include "status.h"

namespace talmo::cli {

// The type of the narrowest of int16_t, int32_t, int64_t that holds every
// number; throws RequestError when none does.
class Range {
 public:
  void add(const mpz_class& z) {
    if (bits_ < 64 && !fits(z, bits_)) bits_ = fits(z, 32) ? 32 : 64;
    if (!fits(z, 64))
      throw RequestError("its numbers need more than 64 bits; --format json gives them whole");
  }
  std::string type() const { return "int" + std::to_string(bits_) + "_t"; }

 private:
  // Within +-(2^(bits-1) - 1): the lowest value of the type is left out, as
  // C cannot write it as a literal.
  static bool fits(const mpz_class& z, int bits) {
    return mpz_sizeinbase(z.get_mpz_t(), 2) < static_cast<std::size_t>(bits);
  }
  int bits_ = 16;
};

}  // namespace talmo::cli
