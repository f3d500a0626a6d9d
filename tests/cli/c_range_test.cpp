// The C header's type at the edges of int16_t, int32_t and int64_t: the
// largest magnitude each holds, and one more. The lowest value of a type is
// left to the next, as C cannot write it as a literal.
#include "c_range.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talmo::cli {
namespace {

mpz_class power_of_two(unsigned long n) {
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 2, n);
  return p;
}

std::string type_of(const std::vector<mpz_class>& numbers) {
  Range range;
  for (const mpz_class& n : numbers) range.add(n);
  return range.type();
}

TEST(CRange, IsTheNarrowestTypeThatHoldsEveryNumber) {
  const mpz_class p15 = power_of_two(15);
  const mpz_class p31 = power_of_two(31);
  const mpz_class p63 = power_of_two(63);
  const struct {
    std::vector<mpz_class> numbers;
    const char* type;
  } cases[] = {
      {{0}, "int16_t"},
      {{p15 - 1, -(p15 - 1)}, "int16_t"},
      {{p15}, "int32_t"},
      {{-p15}, "int32_t"},
      {{1, p15, 3}, "int32_t"},
      {{p31 - 1, -(p31 - 1)}, "int32_t"},
      {{p31}, "int64_t"},
      {{-p31}, "int64_t"},
      {{p31, 1}, "int64_t"},  // a later small number does not narrow it again
      {{p63 - 1, -(p63 - 1)}, "int64_t"},
  };
  for (const auto& c : cases) EXPECT_EQ(type_of(c.numbers), c.type) << c.numbers.front().get_str();
}

TEST(CRange, RefusesANumberBeyondSixtyFourBits) {
  for (const mpz_class& n : {power_of_two(63), mpz_class(-power_of_two(63))}) {
    Range range;
    EXPECT_THROW(range.add(n), RequestError) << n.get_str();
  }
}

}  // namespace
}  // namespace talmo::cli
