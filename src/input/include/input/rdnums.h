// The number list reader: a list of reals in free form from a text line.
// It does no input or output and allocates nothing.
#pragma once

#include <cstdint>

namespace talmo::input {

// Reads up to |NVALS| values from the first NCHAR characters of TEXT into
// VALS(1..n); NVALS given negative also returns the count delivered.
// IERR is 0 on success and 1 on failure; NUSED is the characters consumed.
void RDNUMS(const char* TEXT, const std::int16_t& NCHAR, std::int16_t& NUSED, float* VALS,
            std::int16_t& NVALS, std::int16_t& IERR);

}  // namespace talmo::input
