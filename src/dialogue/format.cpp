#include "format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <ostream>
#include <string_view>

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
struct Decimal {
  bool negative = false;
  char digits[FORM_DIGITS] = {'0'};
  int count = 1;
  int p = 0;
  std::string_view kept_digits() const { return {digits, static_cast<std::size_t>(count)}; }
};

// A field that cannot hold its value.
Field overflow(int width) { return Field().append(static_cast<std::size_t>(width), '*'); }

Field right_aligned(const Field& text, int width) {
  const auto size = static_cast<int>(text.size());
  return Field().append(static_cast<std::size_t>(size < width ? width - size : 0), ' ').append(text);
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

// The digit at position i of the kept digits (0 is the first), 0 outside them.
char digit_at(std::string_view digits, int i) {
  return i >= 0 && i < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(i)] : '0';
}

// The kept digits of a magnitude written with the given number of integer
// digits (none below 1, no leading zero) and decimals, the rest zeros.
Field& append_point_form(Field& text, std::string_view digits, int integers, int decimals) {
  for (int i = 0; i < integers; ++i) text.append(1, digit_at(digits, i));
  text.append(1, '.');
  for (int j = 0; j < decimals; ++j) text.append(1, digit_at(digits, integers + j));
  return text;
}

// The whole number in decimal digits, with a minus sign when negative.
Field& append_whole(Field& text, long value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return text.append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

Field exponent_form(const Decimal& value) {
  const Decimal r = kept(value, GENERAL_EXPONENT_DIGITS);
  const int e = r.p - 1;
  const int magnitude = std::abs(e);
  Field text;
  if (r.negative) text.append(1, '-');
  append_point_form(text, r.kept_digits(), 1, GENERAL_EXPONENT_DIGITS - 1);
  // Beyond two digits the exponent's third takes the place of the "E".
  if (magnitude <= 99) text.append(1, 'E');
  text.append(1, e < 0 ? '-' : '+');
  if (magnitude < 10) text.append(1, '0');
  return append_whole(text, magnitude);
}

// Five significant digits, the point placed by the exponent after rounding
// (a carry adds an integer digit), then four blanks.
Field general_fixed_form(const Decimal& value) {
  const Decimal r = kept(value, GENERAL_FIXED_DIGITS);
  const int decimals = r.p < GENERAL_FIXED_DIGITS ? GENERAL_FIXED_DIGITS - r.p : 0;
  Field text;
  if (r.negative) text.append(1, '-');
  return append_point_form(text, r.kept_digits(), r.p, decimals).append(GENERAL_FIXED_TAIL);
}

}  // namespace

Field& Field::append(std::string_view text) {
  const std::size_t n = std::min(text.size(), CAPACITY - size_);
  text.copy(text_ + size_, n);
  size_ = static_cast<std::uint8_t>(size_ + n);
  return *this;
}

Field& Field::append(std::size_t count, char c) {
  const std::size_t n = std::min(count, CAPACITY - size_);
  std::fill_n(text_ + size_, n, c);
  size_ = static_cast<std::uint8_t>(size_ + n);
  return *this;
}

std::ostream& operator<<(std::ostream& out, const Field& field) { return out << field.view(); }

Field format_whole(long value, int w) {
  Field text;
  append_whole(text, value);
  if (static_cast<int>(text.size()) > w) return overflow(w);
  return right_aligned(text, w);
}

// Infinity and NaN have no form in the field: asterisks, as for a value too large.
Field format_fixed(double value) {
  if (!std::isfinite(value)) return overflow(FIXED_WIDTH);
  const Decimal d = decimal_form(value);
  // Six integer digits or more never fit: say so before building them.
  if (d.p > FIXED_WIDTH - 1 - FIXED_DECIMALS) return overflow(FIXED_WIDTH);
  const int k = d.p + FIXED_DECIMALS;
  const Decimal r = kept(d, k);
  Field text;
  if (r.negative && k >= 0) text.append(1, '-');
  append_point_form(text, r.kept_digits(), r.p, FIXED_DECIMALS);
  if (static_cast<int>(text.size()) > FIXED_WIDTH) return overflow(FIXED_WIDTH);
  return right_aligned(text, FIXED_WIDTH);
}

// Infinity and NaN have no form in the field: asterisks, like the fixed format.
Field format_general(double value) {
  if (!std::isfinite(value)) return overflow(GENERAL_WIDTH);
  const Decimal d = decimal_form(value);
  const bool fixed = d.p >= 0 && d.p <= 5;  // zero has p = 0
  return right_aligned(fixed ? general_fixed_form(d) : exponent_form(d), GENERAL_WIDTH);
}

Field format_row(long I, double value) {
  Field row = format_whole(I, 2);
  return row.append(1, ' ').append(format_fixed(value));
}

}  // namespace talmo::dialogue
