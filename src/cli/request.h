// The request syntax: the values NP NI ND NS in the dialogue's order and
// meaning, from the arguments or from a line, read strictly: a value that is
// malformed, missing, one too many or out of range is an error that names
// the value and says why.
#pragma once

#include <gmpxx.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talmo::cli {

// A number as the user typed it, with its value.
struct Typed {
  std::string text;
  mpq_class value;
};

// Where and what is taken of the polynomial: its value (ND 0), a derivative
// (ND 1, 2, ...) or the integral from 1 (ND -1) at x = NI.
struct Point {
  Typed ni;
  int nd = 0;
};

struct Request {
  int np = 0;
  std::optional<Point> point;  // none: the integral over the interval of --integral
  int ns = 0;                  // the polynomial's degree is NP - 1 - NS
  int degree() const { return np - 1 - ns; }
};

// Whether two requests ask the same (NI compared by value, not by its text).
bool same_request(const Request& a, const Request& b);

// Which values a request is written with, and what they may be: NP, then NI
// and ND unless --integral gives the interval, then NS unless --degree gives
// the degree; under --faithful, only what the dialogue accepts.
struct Form {
  bool point = true;
  std::optional<int> degree;
  bool faithful = false;
  std::optional<int> np;  // given by --at, and then not a value
};

// The names of a request's values in this form, in their order.
std::vector<std::string_view> value_names(const Form& form);

// Splits a text into values: separated by blanks (spaces or tabs), or by one
// of , : = # with or without blanks around it. Two separators in a row, or
// one at either end, leave an empty value, which read_request refuses.
std::vector<std::string_view> split_values(std::string_view text);

// The values of a request given as arguments: each argument may hold
// several ("5,3,0,2"), and a blank one is an empty value.
std::vector<std::string_view> argument_values(const std::vector<std::string>& arguments);

// Whether a line of a batch holds no request: blank, or a comment that
// begins with "#" as its first character other than a blank.
bool holds_no_request(std::string_view line);

// The request of these values. Throws UsageError naming the first value that
// is malformed or out of range, or saying which is missing or one too many.
Request read_request(std::span<const std::string_view> values, const Form& form);

// The values of a request as text that reads back as the same request.
std::string write_values(const Request& request, const Form& form);

// A number as the command line reads it: as exact::parse_rational does, the
// minus sign and the dashes that the dialogue takes for "-" taken so too.
// None for a malformed number; throws UsageError naming it for one whose
// exponent is too large (or too far below 0) to be read.
std::optional<mpq_class> parse_number(std::string_view name, std::string_view text);
// The text with each of those dashes (in UTF-8) made "-".
std::string with_ascii_minus(std::string_view text);

// Each value on its own; they throw UsageError like read_request.
// read_number reads a value that may be any number; the message names it
// and gives examples of what it must be.
Typed read_number(std::string_view name, std::string_view text, std::string_view such_as);
int read_np(std::string_view text, bool faithful);
// The NP the exact engine takes, "2 to 10001".
std::string np_range();
Typed read_ni(std::string_view text, bool faithful);
int read_nd(std::string_view text);
int read_ns(std::string_view text);
int read_degree(std::string_view text);

// Why a value does not suit a request of NP points, or of this degree;
// empty when it does.
std::string nd_misfit(int nd, int np, bool faithful);
// NI too long for the request's degree, as the exact engine bounds it.
std::string ni_misfit(const Request& request);
std::string ns_misfit(int ns, int np);
std::string degree_misfit(int degree, int np);
// Why the exact engine would refuse the degree at NP for the work it takes
// (exact::max_degree); empty when it takes it.
std::string work_misfit(int degree, int np);

}  // namespace talmo::cli
