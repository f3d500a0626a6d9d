// Numbers as a user writes them: whole numbers, decimals and fractions.
#include <cstddef>
#include <string>

#include "talmo/exact.hpp"

namespace talmo::exact {
namespace {

// Bounds the power of ten that a few characters can ask for: 1e100000 already has 100001 digits.
constexpr long MAX_EXPONENT = 100000;

// A cursor that moves only past what matches, so after a failed take another form can be tried
// from the same place. It holds a view, so the text must outlive it and the views digits()
// returns.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool done() const { return at_ == text_.size(); }
  bool take(char c) {
    if (done() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool take_any_of(std::string_view choices) {
    if (done() || choices.find(text_[at_]) == std::string_view::npos) return false;
    ++at_;
    return true;
  }
  // The digits from here on, perhaps none.
  std::string_view digits() {
    const std::size_t start = at_;
    while (!done() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return text_.substr(start, at_ - start);
  }
  // -1 for a minus, 1 for a plus or no sign.
  int sign() {
    if (take('-')) return -1;
    take('+');
    return 1;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

mpz_class whole(std::string_view digits) {
  mpz_class z;
  // The explicit base keeps leading zeros from meaning octal: 010 is ten.
  if (!digits.empty()) z.set_str(std::string(digits), 10);
  return z;
}

mpz_class power_of_ten(long n) {
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(n));
  return p;
}

// The exponent's digits as a number, or none beyond MAX_EXPONENT.
std::optional<long> exponent(std::string_view digits) {
  long value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
    // Tested at each digit, so value never passes 1000009 and cannot overflow, however long the
    // exponent is.
    if (value > MAX_EXPONENT) return std::nullopt;
  }
  return value;
}

std::optional<mpq_class> fraction(int sign, std::string_view numerator, Reader& in) {
  const std::string_view denominator = in.digits();
  if (denominator.empty() || !in.done()) return std::nullopt;
  const mpz_class d = whole(denominator);
  // Must come before canonicalize, which would divide by zero.
  if (d == 0) return std::nullopt;
  mpq_class q(sign * whole(numerator), d);
  // GMP's rational arithmetic expects lowest terms, which the constructor does not produce: 6/4
  // becomes 3/2 here.
  q.canonicalize();
  return q;
}

std::optional<mpq_class> decimal(int sign, std::string_view integral, Reader& in) {
  std::string_view decimals;
  if (in.take('.')) decimals = in.digits();
  // "5." and ".5" pass, a lone point does not.
  if (integral.empty() && decimals.empty()) return std::nullopt;
  // -12.50e1 starts at scale -2, the exponent makes it -1, and the digits 1250 give -1250/10 =
  // -125.
  long scale = -static_cast<long>(decimals.size());
  if (in.take_any_of("eE")) {
    const int exponent_sign = in.sign();
    const std::string_view digits = in.digits();
    const std::optional<long> e = exponent(digits);
    if (digits.empty() || !e) return std::nullopt;
    scale += exponent_sign * *e;
  }
  if (!in.done()) return std::nullopt;
  std::string all(integral);
  all += decimals;
  mpq_class q(sign * whole(all));
  if (scale >= 0) {
    q *= power_of_ten(scale);
  } else {
    q /= power_of_ten(-scale);
  }
  return q;
}

}  // namespace

std::optional<mpq_class> parse_rational(std::string_view text) {
  Reader in(text);
  const int sign = in.sign();
  const std::string_view integral = in.digits();
  // A slash with no digits before it stays unread, and decimal then refuses the text. 1.5/2 is
  // refused too: decimal stops at the slash with text left over.
  if (!integral.empty() && in.take('/')) return fraction(sign, integral, in);
  return decimal(sign, integral, in);
}

}  // namespace talmo::exact
