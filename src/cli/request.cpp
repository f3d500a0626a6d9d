/*
 * Turns the words of a command line or of a batch line into a checked Request, and a Request back
 * into text. split_values and argument_values cut the text into views that point into the caller's
 * strings, and read_request takes these in the order value_names gives, each through its own
 * reader. A reader throws UsageError for a value wrong in itself. The misfit functions compare
 * values with one another and return the reason as text, empty for none, so that a caller may skip
 * or report a combination instead of stopping.
 */
#include "request.h"

#include <climits>
#include <cstdint>
#include <limits>
#include <string>

#include "console/console.h"
#include "dialogue/weights.h"
#include "number.h"
#include "status.h"
#include "talmo/exact.hpp"

namespace talmo::cli {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_separator(char c) { return c == ',' || c == ':' || c == '=' || c == '#'; }

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

[[noreturn]] void refuse(const std::string& message) { throw UsageError(message); }

// A whole value of the request, from lowest to highest; `range` says so in
// the message.
long whole_value(std::string_view name, std::string_view text, long lowest, long highest,
                 std::string_view range) {
  const std::optional<mpq_class> value = parse_number(name, text);
  // The denominator test needs the fraction in lowest terms. Text that is no number and a fraction
  // such as 5/2 get the same message.
  if (!value || value->get_den() != 1)
    refuse(std::string(name) + " must be a whole number, not " + shown(text));
  const mpz_class& n = value->get_num();
  // fits_slong_p has to come first: get_si keeps only the low bits of a larger number, so with a
  // 64-bit long 2^64 + 5 would pass for 5.
  if (!n.fits_slong_p() || n.get_si() < lowest || n.get_si() > highest)
    refuse(std::string(name) + " must be " + std::string(range) + ", not " + shown(text));
  return n.get_si();
}

// Whether text is a decimal whose exponent alone kept it from being read;
// `negative` tells the exponent's sign.
bool exponent_beyond_reach(std::string_view text, bool& negative) {
  // The part before the "e" must be a number by itself and the part after it an optional sign and
  // digits: "2.5e-99" gives true with negative set, "1e5x" gives false. The function does not test
  // whether the whole text can be read, so it is asked only after that has failed.
  const std::size_t e = text.find_first_of("eE");
  if (e == std::string_view::npos || !exact::parse_rational(text.substr(0, e))) return false;
  std::string_view exponent = text.substr(e + 1);
  negative = exponent.starts_with('-');
  if (negative || exponent.starts_with('+')) exponent.remove_prefix(1);
  // "1e" and "1e-" leave no digits, which makes them malformed rather than out of reach.
  return !exponent.empty() && exponent.find_first_not_of("0123456789") == std::string_view::npos;
}

// With NP 5, the value 4 gives an empty text and 5 gives "must be from 0 to NP - 1 = 4, not 5".
std::string from_zero_to_np_less_one(std::string_view name, int value, int np) {
  if (value >= 0 && value <= np - 1) return {};
  return std::string(name) + " must be from 0 to NP - 1 = " + std::to_string(np - 1) + ", not " +
         std::to_string(value);
}

std::string listed(const std::vector<std::string_view>& names) {
  std::string text;
  for (const std::string_view name : names) text.append(text.empty() ? "" : " ").append(name);
  return text;
}

}  // namespace

bool same_request(const Request& a, const Request& b) {
  // Comparing has_value here is what allows the next line to read b.point after testing a.point
  // alone.
  if (a.np != b.np || a.ns != b.ns || a.point.has_value() != b.point.has_value()) return false;
  return !a.point || (a.point->nd == b.point->nd && a.point->ni.value == b.point->ni.value);
}

// The order must be that of the take calls in read_request, which finds the name for its messages
// by position. The views are of string literals, so they outlive the call.
std::vector<std::string_view> value_names(const Form& form) {
  std::vector<std::string_view> names;
  if (!form.np) names.emplace_back("NP");
  if (form.point) names.insert(names.end(), {"NI", "ND"});
  if (!form.degree) names.emplace_back("NS");
  return names;
}

std::vector<std::string_view> split_values(std::string_view text) {
  std::vector<std::string_view> values;
  text = skip_blanks(text);
  if (text.empty()) return values;
  for (;;) {
    // The length is 0 when the text stands at a separator, and an empty value is stored: "5,,3"
    // gives "5", "" and "3". That separator is then removed below, so each round shortens the text
    // and the loop ends.
    std::size_t length = 0;
    while (length < text.size() && !is_blank(text[length]) && !is_separator(text[length])) ++length;
    values.push_back(text.substr(0, length));
    text = skip_blanks(text.substr(length));
    if (text.empty()) return values;
    // At most one separator goes with the blanks on both sides of it, so "5 , 3" is two values,
    // while a second separator is left to make an empty one.
    if (is_separator(text.front())) text = skip_blanks(text.substr(1));
    if (text.empty()) {
      values.emplace_back();  // a separator at the end leaves an empty value
      return values;
    }
  }
}

bool holds_no_request(std::string_view line) {
  line = skip_blanks(line);
  // Only a "#" in front makes a comment; further on in a line split_values takes it for a
  // separator.
  return line.empty() || line.front() == '#';
}

std::string with_ascii_minus(std::string_view text) {
  std::string ascii;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    // Each of them is three bytes in UTF-8.
    if ((byte(i) & 0xF0) == 0xE0 && i + 2 < text.size() && (byte(i + 1) & 0xC0) == 0x80 &&
        (byte(i + 2) & 0xC0) == 0x80) {
      // Four bits of the first byte and six of each of the others make the code: E2 88 92 gives
      // 0x2000 + 0x200 + 0x12 = 0x2212, the minus sign.
      const auto code = static_cast<char32_t>(((byte(i) & 0x0F) << 12) |
                                              ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F));
      if (console::stands_for_minus(code)) {
        ascii.push_back('-');
        // Together with the loop's own step this passes all three bytes.
        i += 2;
        continue;
      }
    }
    // Other characters are copied byte by byte, unchanged, and so is a sequence cut off by the end
    // of the text.
    ascii.push_back(text[i]);
  }
  return ascii;
}

std::optional<mpq_class> parse_number(std::string_view name, std::string_view text) {
  const std::string ascii = with_ascii_minus(text);
  std::optional<mpq_class> value = exact::parse_rational(ascii);
  // Both tests use the converted text, so a dash in the exponent counts as its sign too; the
  // message shows the text as it was given.
  if (bool negative = false; !value && exponent_beyond_reach(ascii, negative))
    refuse(std::string(name) + (negative ? " is too close to 0" : " is too large") +
           " to be read: " + shown(text));
  return value;
}

int read_np(std::string_view text, bool faithful) {
  if (faithful)
    return static_cast<int>(whole_value("NP", text, exact::MIN_POINTS, dialogue::MOST_POINTS,
                                        "from " + std::to_string(exact::MIN_POINTS) + " to " +
                                            std::to_string(dialogue::MOST_POINTS) +
                                            " under --faithful"));
  return static_cast<int>(
      whole_value("NP", text, exact::MIN_POINTS, exact::MAX_POINTS, "from " + np_range()));
}

std::string np_range() {
  return std::to_string(exact::MIN_POINTS) + " to " + std::to_string(exact::MAX_POINTS);
}

Typed read_ni(std::string_view text, bool faithful) {
  if (faithful) {
    using Limits = std::numeric_limits<std::int16_t>;
    const std::optional<mpq_class> value = parse_number("NI", text);
    // Under --faithful NI has to fit a 16-bit integer, so 10.5 and 32768 are refused here though
    // the other branch reads both.
    if (!value || value->get_den() != 1 || *value < Limits::min() || *value > Limits::max())
      refuse("NI must be a whole number from " + std::to_string(Limits::min()) + " to " +
             std::to_string(Limits::max()) + " under --faithful, not " + shown(text));
    return {with_ascii_minus(text), *value};
  }
  return read_number("NI", text, "a number such as 3, -2, 10.5 or 21/2");
}

Typed read_number(std::string_view name, std::string_view text, std::string_view such_as) {
  std::optional<mpq_class> value = parse_number(name, text);
  if (!value)
    refuse(std::string(name) + " must be " + std::string(such_as) + ", not " + shown(text));
  // The text is kept beside the value, with only its dashes changed, so 21/2 is later written as
  // 21/2 and not as 10.5.
  return {with_ascii_minus(text), std::move(*value)};
}

int read_nd(std::string_view text) {
  return static_cast<int>(whole_value("ND", text, -1, exact::MAX_ORDER,
                                      "from -1 to " + std::to_string(exact::MAX_ORDER)));
}

// NP is not known here: ns_misfit and degree_misfit say its NP - 1.
int read_ns(std::string_view text) {
  // INT_MAX only makes the result fit an int. The message still holds for a larger number, which
  // is beyond NP - 1 for every int NP.
  return static_cast<int>(whole_value("NS", text, 0, INT_MAX, "from 0 to NP - 1"));
}

int read_degree(std::string_view text) {
  return static_cast<int>(whole_value("the degree", text, 0, INT_MAX, "from 0 to NP - 1"));
}

std::string nd_misfit(int nd, int np, bool faithful) {
  // Without --faithful no ND is refused here; with it and NP 5, ND 4 passes and ND 5 does not.
  if (!faithful || nd < np) return {};
  return "ND must be less than NP = " + std::to_string(np) + " under --faithful, not " +
         std::to_string(nd);
}

// The request must have a point, which is read here without a test; callers check that first.
std::string ni_misfit(const Request& request) {
  exact::Request r;
  r.np = request.np;
  r.degree = request.degree();
  r.nd = request.point->nd;
  r.x = request.point->ni.value;
  const std::optional<exact::Refusal> why = exact::refusal(r);
  // A refusal for anything but x is not about NI and counts as none here.
  if (!why || why->value != exact::Refusal::Value::x) return {};
  return exact::too_long_sentence("NI", "degree " + std::to_string(r.degree), why->highest) +
         ", not " + shown(request.point->ni.text);
}

std::string ns_misfit(int ns, int np) { return from_zero_to_np_less_one("NS", ns, np); }

std::string degree_misfit(int degree, int np) {
  return from_zero_to_np_less_one("the degree", degree, np);
}

std::string work_misfit(int degree, int np) {
  if (degree <= exact::max_degree(np)) return {};
  exact::Request r;  // the engine's own words
  r.np = np;
  r.degree = degree;
  // Relies on the engine refusing each degree above max_degree(np), since the result is used
  // without a test.
  return exact::refusal(r)->sentence;
}

std::vector<std::string_view> argument_values(const std::vector<std::string>& arguments) {
  std::vector<std::string_view> values;
  for (const std::string& argument : arguments) {
    const std::vector<std::string_view> split = split_values(argument);
    // split_values gives nothing for a blank argument; the empty value put in its place makes
    // read_request report it instead of passing over it.
    if (split.empty()) values.emplace_back();
    values.insert(values.end(), split.begin(), split.end());
  }
  return values;
}

Request read_request(std::span<const std::string_view> values, const Form& form) {
  const std::vector<std::string_view> names = value_names(form);
  const auto usage = [&] { return " (a request is " + listed(names) + ")"; };
  // Each value is read in its turn, so the first thing wrong is the one told.
  std::size_t next = 0;
  // Hands out the next value and moves on. A value that is not there and one that is empty get
  // different messages, both with the list of names.
  const auto take = [&] {
    const std::string_view name = names[next];
    if (next >= values.size()) refuse(std::string(name) + " is missing" + usage());
    if (values[next].empty()) refuse(std::string(name) + " is empty" + usage());
    return values[next++];
  };
  Request request;
  request.np = form.np ? *form.np : read_np(take(), form.faithful);
  if (form.point) {
    Typed ni = read_ni(take(), form.faithful);
    const int nd = read_nd(take());
    // Needs NP, which is why NP is settled before the point is read.
    if (std::string why = nd_misfit(nd, request.np, form.faithful); !why.empty()) refuse(why);
    request.point = Point{std::move(ni), nd};
  }
  if (form.degree) {
    if (std::string why = degree_misfit(*form.degree, request.np); !why.empty()) refuse(why);
    // The request holds NS in either form: NP 7 with degree 2 gives NS 7 - 1 - 2 = 4.
    request.ns = request.np - 1 - *form.degree;
  } else {
    request.ns = read_ns(take());
    if (std::string why = ns_misfit(request.ns, request.np); !why.empty()) refuse(why);
  }
  if (std::string why = work_misfit(request.degree(), request.np); !why.empty()) refuse(why);
  // Surplus values are looked at only once the expected ones have been read, so an error in one of
  // those is told first. For NP NI ND NS, "5 3 0 2," has an empty fifth value, hence the message
  // about the separator.
  if (values.size() > names.size()) {
    const std::string_view extra = values[names.size()];
    if (extra.empty())
      refuse("a separator ends the line after " + std::string(names.back()) + usage());
    refuse("too many values: " + shown(extra) + " after " + std::string(names.back()) + usage());
  }
  if (request.point) {
    // Comes after NS is set, because the bound on NI depends on the degree.
    if (std::string why = ni_misfit(request); !why.empty()) refuse(why);
  }
  return request;
}

// Leaves out what the form supplies, in the order read_request reads: NP 5, NI 21/2, ND 0 and NS 2
// give "5 21/2 0 2", or "21/2 0 2" when the form has NP.
std::string write_values(const Request& request, const Form& form) {
  std::string text = form.np ? "" : std::to_string(request.np);
  const auto add = [&text](const std::string& value) { text.append(text.empty() ? "" : " ").append(value); };
  if (request.point) {
    add(request.point->ni.text);
    add(std::to_string(request.point->nd));
  }
  if (!form.degree) add(std::to_string(request.ns));
  return text;
}

}  // namespace talmo::cli
