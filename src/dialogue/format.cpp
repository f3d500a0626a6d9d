#include "format.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

namespace talmo::dialogue {
namespace {

constexpr int FORM_DIGITS = 16;
constexpr int FIXED_WIDTH = 11;
constexpr int FIXED_DECIMALS = 5;
constexpr int GENERAL_WIDTH = 12;
constexpr int GENERAL_FIXED_DIGITS = 5;
constexpr int GENERAL_EXPONENT_DIGITS = 6;
constexpr std::string_view GENERAL_FIXED_TAIL = "    ";

// A value as 0.d1d2... x 10^p. Zero is the single digit "0" with p = 0; any
// other value starts with a digit that is not 0.
// The digits live in the value itself: formatting a line allocates nothing.
struct Decimal {
  bool negative = false;
  char digits[FORM_DIGITS] = {'0'};
  int count = 1;
  int p = 0;
  std::string_view kept_digits() const { return {digits, static_cast<std::size_t>(count)}; }
};

// A field that cannot hold its value.
std::string overflow(int width) { return std::string(width, '*'); }

std::string right_aligned(std::string text, int width) {
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// The value rounded to nearest to 16 significant digits, by the library's
// correctly rounded conversion.
Decimal decimal_form(double value) {
  if (value == 0) return {};
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific,
                                 FORM_DIGITS - 1).ptr;
  // "-d.ddddddddddddddde+XX"
  const std::string_view form(text, static_cast<std::size_t>(end - text));
  Decimal d;
  d.negative = form.front() == '-';
  const std::string_view mantissa = form.substr(d.negative ? 1 : 0, FORM_DIGITS + 1);
  d.digits[0] = mantissa[0];
  mantissa.substr(2).copy(d.digits + 1, FORM_DIGITS - 1);
  d.count = FORM_DIGITS;
  const std::size_t e_at = form.find('e');
  int e = 0;
  std::from_chars(form.data() + e_at + 2, form.data() + form.size(), e);
  d.p = (form[e_at + 1] == '-' ? -e : e) + 1;
  return d;
}

// Keeps k digits of the form, half up on the digit string; a carry out of the
// first digit gives a leading 1 and raises p. Keeping 0 digits leaves nothing
// or one unit in the last place shown (the digit 1, p raised); fewer than 0
// leaves nothing.
Decimal kept(Decimal d, int k) {
  if (k >= d.count) return d;  // the digits after the form's last are zeros
  const bool up = k >= 0 && d.digits[k] >= '5';
  d.count = k > 0 ? k : 0;
  if (!up) return d;
  int i = k - 1;
  for (; i >= 0 && d.digits[i] == '9'; --i) d.digits[i] = '0';
  if (i >= 0) {
    ++d.digits[i];
  } else {
    // 99...9 went up to 100...0: the same digit count, one place higher
    d.digits[0] = '1';
    d.count = k > 0 ? k : 1;
    ++d.p;
  }
  return d;
}

// The kept digits of a magnitude written with the given number of integer
// digits (none below 1, no leading zero) and decimals, the rest zeros.
std::string point_form(std::string_view digits, int integers, int decimals) {
  std::string all(digits);
  if (integers < 0) all.insert(0, -integers, '0');  // zeros after the point
  const std::size_t whole = integers > 0 ? static_cast<std::size_t>(integers) : 0;
  all.resize(whole + decimals, '0');
  all.insert(whole, 1, '.');
  return all;
}

std::string exponent_form(const Decimal& value) {
  const Decimal r = kept(value, GENERAL_EXPONENT_DIGITS);
  const int e = r.p - 1;
  const int size = std::abs(e) > 99 ? 3 : 2;
  std::string exponent = std::to_string(std::abs(e));
  exponent.insert(0, size - exponent.size(), '0');
  std::string mantissa(r.kept_digits());
  mantissa.resize(GENERAL_EXPONENT_DIGITS, '0');
  mantissa.insert(1, 1, '.');
  std::string text = r.negative ? "-" : "";
  text += mantissa;
  if (size == 2) text += 'E';
  text += (e < 0 ? '-' : '+') + exponent;
  return text;
}

// Five significant digits, the point placed by the exponent after rounding
// (a carry adds an integer digit), then four blanks.
std::string general_fixed_form(const Decimal& value) {
  const Decimal r = kept(value, GENERAL_FIXED_DIGITS);
  const int decimals = r.p < GENERAL_FIXED_DIGITS ? GENERAL_FIXED_DIGITS - r.p : 0;
  std::string text = r.negative ? "-" : "";
  return text.append(point_form(r.kept_digits(), r.p, decimals)).append(GENERAL_FIXED_TAIL);
}

}  // namespace

std::string format_whole(long value, int w) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) > w) return overflow(w);
  return right_aligned(std::move(text), w);
}

// Infinity and NaN have no form in the field: asterisks, as for a value too large.
std::string format_fixed(double value) {
  if (!std::isfinite(value)) return overflow(FIXED_WIDTH);
  const Decimal d = decimal_form(value);
  // Six integer digits or more never fit: say so before building them.
  if (d.p > FIXED_WIDTH - 1 - FIXED_DECIMALS) return overflow(FIXED_WIDTH);
  const int k = d.p + FIXED_DECIMALS;
  const Decimal r = kept(d, k);
  std::string text = r.negative && k >= 0 ? "-" : "";
  text += point_form(r.kept_digits(), r.p, FIXED_DECIMALS);
  if (static_cast<int>(text.size()) > FIXED_WIDTH) return overflow(FIXED_WIDTH);
  return right_aligned(std::move(text), FIXED_WIDTH);
}

// Infinity and NaN have no form in the field: asterisks, like the fixed format.
std::string format_general(double value) {
  if (!std::isfinite(value)) return overflow(GENERAL_WIDTH);
  const Decimal d = decimal_form(value);
  const bool fixed = d.p >= 0 && d.p <= 5;  // zero has p = 0
  return right_aligned(fixed ? general_fixed_form(d) : exponent_form(d), GENERAL_WIDTH);
}

std::string format_row(long I, double value) {
  std::string row = format_whole(I, 2);
  return row.append(" ").append(format_fixed(value));
}

}  // namespace talmo::dialogue
