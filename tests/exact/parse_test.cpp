// Numbers as a user writes them, and what is not a number.
#include <gtest/gtest.h>

#include <optional>

#include "talmo/exact.hpp"

namespace talmo::exact {
namespace {

// Feeds parse_rational a table of texts and compares each result with the expected fraction, or
// with nullopt where the text must be refused. A second test takes the decimal exponent to its
// limits, 100000 either way; the table holds 1e100001, the first one beyond.
struct Parsed {
  const char* text;
  std::optional<mpq_class> value;
};

// GMP reads the expected value, independently of parse_rational. It does not reduce the fraction,
// so the table must give it in lowest terms: 4/6 is expected as 2/3.
mpq_class q(const char* text) { return mpq_class(text); }

TEST(ParseRational, GoodAndBadTexts) {
  const Parsed cases[] = {
      {"0", q("0")},
      {"-12", q("-12")},
      {"+7", q("7")},
      {"123456789012345678901234567890", q("123456789012345678901234567890")},
      {"10.5", q("21/2")},
      {"-10.50", q("-21/2")},
      {".5", q("1/2")},
      {"5.", q("5")},
      {"2.5e-3", q("1/400")},
      {"1E6", q("1000000")},
      {"-1.5e+2", q("-150")},
      {"007", q("7")},
      {"21/2", q("21/2")},
      {"-7/3", q("-7/3")},
      {"4/6", q("2/3")},
      {"0/5", q("0")},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {".", std::nullopt},
      {"-.", std::nullopt},
      {"e5", std::nullopt},
      {".e5", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"1e100001", std::nullopt},
      {"1e5.5", std::nullopt},
      {"1/0", std::nullopt},
      {"1/", std::nullopt},
      {"/2", std::nullopt},
      {"1/-2", std::nullopt},
      {"1/+2", std::nullopt},
      {"1.5/2", std::nullopt},
      {"1/2/3", std::nullopt},
      {"1/2e3", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1 2", std::nullopt},
      {"--1", std::nullopt},
      {"1.2.3", std::nullopt},
      {"0x10", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"1,5", std::nullopt},
      {"1d3", std::nullopt},
  };
  for (const Parsed& c : cases) {
    // Comparing the optionals covers both outcomes: a refused text equals nullopt, and a parsed
    // one must hold the same fraction.
    EXPECT_EQ(parse_rational(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(ParseRational, ExponentsAtTheirBounds) {
  mpz_class big;
  mpz_ui_pow_ui(big.get_mpz_t(), 10, 100000);
  // 10e-100000 is 10 / 10^100000 = 1 / 10^99999, hence big / 10. A numerator of 1 needs no
  // reducing.
  mpq_class tenth_of_small(1, big / 10);
  // Compared whole, not printed: each has 100,000 digits.
  EXPECT_TRUE(parse_rational("1e100000") == mpq_class(big));
  EXPECT_TRUE(parse_rational("1e-100000") == mpq_class(1, big));
  EXPECT_TRUE(parse_rational("10e-100000") == tenth_of_small);
}

}  // namespace
}  // namespace talmo::exact
