/*
 * Declares the options that subcommands share and turns their text into checked values. The add_
 * functions bind each option to a caller's string, which CLI11 fills while parsing; the read_
 * functions run afterwards and throw UsageError for a value they refuse. Between the two, an empty
 * string stands for an option left out, and refusing_empty keeps that true by stopping empty
 * values during the parse. read_settings gathers the answer options into Settings, from which
 * request_form and describe then work.
 */
#include "options.h"

#include <CLI/CLI.hpp>

#include "filter/run.h"
#include "number.h"
#include "status.h"
#include "talmo/exact.hpp"

namespace talmo::cli {
namespace {

// Options that cannot go together, and why.
void check_combinations(const AnswerOptions& options) {
  // Only --faithful rules other options out, so without it there is nothing to compare.
  if (!options.faithful) return;
  if (options.exact)
    throw UsageError(
        "--faithful and --exact exclude each other: the dialogue's doubles have no fractions");
  if (!options.spacing.empty())
    throw UsageError("--faithful takes no --spacing: the dialogue's points are one unit apart");
  if (!options.integral.empty())
    throw UsageError("--faithful takes no --integral: the dialogue integrates from 1 to NI");
  if (chosen(FORMATS, options.format) == Format::C)
    throw UsageError("--format c needs the exact numerators: leave out --faithful");
}

}  // namespace

// Refuses an empty value, which would otherwise pass for the option left out.
CLI::Option* refusing_empty(CLI::Option* option, const std::string& value) {
  // A positional argument is called by its placeholder, an option by its name: "FILE is empty",
  // but "--np is empty: give NP or leave it out". The comparison in the message tells the two
  // apart.
  const std::string name = option->get_positional() ? value : option->get_name();
  return option->check(CLI::Validator(
      [name, value](const std::string& text) {
        if (text.empty())
          throw UsageError(name == value ? name + " is empty"
                                         : name + " is empty: give " + value + " or leave it out");
        // For a CLI11 validator an empty string means that the value passed. The refusal above is
        // thrown instead of returned, so it leaves as the program's own UsageError.
        return std::string();
      },
      ""));
}

CLI::Option* add_valued(CLI::App& app, const std::string& name, std::string& into,
                        const std::string& help, const std::string& value) {
  return refusing_empty(app.add_option(name, into, help)->option_text(value)->type_name(value),
                        value);
}

CLI::Option* add_valued(CLI::App& app, const std::string& name, std::vector<std::string>& into,
                        const std::string& help, const std::string& value) {
  // Unlike the overload for a single string, this one does not refuse empty values; a caller that
  // wants that wraps the result, as add_integral_option does.
  return app.add_option(name, into, help)->option_text(value)->type_name(value);
}

void add_spacing_option(CLI::App& app, std::string& spacing) {
  add_valued(app, "--spacing", spacing, "the samples' spacing, H > 0 (default 1)", "H");
}

void add_digits_option(CLI::App& app, std::string& digits) {
  add_valued(app, "--digits", digits,
             "significant digits, 1 to " + std::to_string(io::MOST_DIGITS) +
                 " (default: as many as it takes)",
             "N");
}

void add_column_option(CLI::App& app, std::string& column) {
  add_valued(app, "--column", column, "the samples' field, from 1 (default: the last)", "K");
}

// Declares the same name as add_column_option, and CLI11 refuses a name added twice, so a
// subcommand calls one or the other.
void add_columns_option(CLI::App& app, std::string& columns) {
  add_valued(app, "--column", columns,
             "the samples' fields, from 1: K, a list such as 2,4-7, or " +
                 std::string(ALL_COLUMNS) + " for every column of numbers (default: the last)",
             "LIST");
}

void add_integral_option(CLI::App& app, std::vector<std::string>& integral) {
  // read_settings takes the values at 0 and 1 from a list that is not empty, so the option must
  // give exactly two whenever it is present.
  refusing_empty(
      add_valued(app, "--integral", integral, "the integral over [A, B] in place of NI and ND", "A B")
          ->expected(2)
          ->allow_extra_args(false)
          // each one checked for its two values, the last one kept
          ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
          ->trigger_on_parse(),
      "A B");
}

void add_answer_options(CLI::App& app, AnswerOptions& options) {
  add_spacing_option(app, options.spacing);
  add_integral_option(app, options.integral);
  app.add_flag("--exact", options.exact, "the weights as exact fractions: (-3, 12, 17, 12, -3)/35");
  add_digits_option(app, options.digits);
  app.add_flag("--faithful", options.faithful, "the dialogue's own doubles, at full precision");
  add_valued(app, "--format", options.format, listed(FORMATS, true), "FORMAT");
}

// The options barred here beside --faithful are those that check_combinations refuses. The text is
// fixed, so a change to one needs the same change in the other.
const char* const ANSWER_OPTIONS_HELP =
    "--spacing H divides a derivative of order ND by H^ND and multiplies an\n"
    "  integral by H.\n"
    "--integral A B asks for the plain integral from A to B (in the numbers of\n"
    "  the points) in place of NI and ND.\n"
    "--faithful gives the very doubles the dialogue prints from, and takes only\n"
    "  what it takes: NP 2 to 20, a whole NI from -32768 to 32767, ND -1 to\n"
    "  NP - 1; no --exact, --spacing, --integral or C header.\n"
    "--digits N rounds each double to N significant digits; without it each\n"
    "  has the fewest digits that read back as the same double.\n"
    "--format: text names each request on a line, then gives one line a weight,\n"
    "  the sum, the length (norm) and the degree up to which the weights are\n"
    "  exact, with a blank line between requests. csv has the header\n"
    "  np,ni,nd,ns,i,weight,numerator,denominator (under --integral a,b in\n"
    "  place of ni,nd) and one row a weight. json gives one object a request,\n"
    "  one a line, NI a string as typed, the numerators strings of whole numbers,\n"
    "  exact_degree \"all\" for every polynomial and a failed request's line.\n"
    "  c writes a C header: for each request an array of the numerators and a\n"
    "  divisor, named as in talmo_np5_ni3_nd0_ns2; one whose numbers need more\n"
    "  than 64 bits fails.\n"
    "  NI as typed (10.5 or 21/2) names the request everywhere; see man talmo.\n"
    "\n";

std::optional<Typed> read_spacing(const std::string& text) {
  if (text.empty()) return std::nullopt;
  Typed spacing = read_number("--spacing", text, "a number such as 2, 0.5 or 1/3");
  // The sign is taken from the exact fraction, so a tiny spacing is not mistaken for 0 through
  // rounding.
  if (sgn(spacing.value) <= 0)
    throw UsageError("--spacing must be greater than 0, not " + shown(text));
  return spacing;
}

int read_digits(const std::string& text) {
  // 0 stands for the fewest digits that read back as the same double. It cannot be confused with a
  // typed value, as those start at 1.
  if (text.empty()) return 0;
  const std::optional<mpq_class> value = parse_number("--digits", text);
  if (!value || value->get_den() != 1 || *value < 1 || *value > io::MOST_DIGITS)
    throw UsageError("--digits must be a whole number from 1 to " +
                     std::to_string(io::MOST_DIGITS) + ", not " + shown(text));
  return static_cast<int>(value->get_num().get_si());
}

std::size_t read_column(const std::string& text, std::string_view option) {
  const std::optional<mpq_class> value = parse_number(option, text);
  if (!value || value->get_den() != 1 || *value < 1)
    throw UsageError(std::string(option) + " must be a whole number from 1 on, not " + shown(text));
  // Tested before the conversion to an integer, so a huge number gets this message and is not cut
  // off. It also bounds the table and the ranges in read_columns.
  if (*value > filter::MOST_FIELDS)
    throw UsageError(std::string(option) + " " + shown(text) + " lies beyond the " +
                     std::to_string(filter::MOST_FIELDS) + " fields a line holds at most");
  return static_cast<std::size_t>(value->get_num().get_si());
}

// Gives the columns in the order typed, ranges spelled out: 2,4-7 becomes 2, 4, 5, 6, 7. "all"
// gives the single mark NUMBER_COLUMNS.
std::vector<std::size_t> read_columns(const std::string& text) {
  if (text == ALL_COLUMNS) return {filter::NUMBER_COLUMNS};
  const auto column = [](std::string_view k) { return read_column(std::string(k)); };
  std::vector<std::size_t> columns;
  // Indexed by column number and grown as needed, to find repeats, also between a range and a
  // single column: 4-7,5 is refused. Inside this function the name hides the function listed.
  std::vector<bool> listed;
  const auto add = [&](std::size_t c) {
    if (listed.size() <= c) listed.resize(c + 1);
    if (listed[c]) throw UsageError("--column lists column " + std::to_string(c) + " twice");
    listed[c] = true;
    columns.push_back(c);
  };
  // Takes one item a turn and returns after the one with no comma behind it. A comma at the end,
  // as in "2,", leaves an empty item for the next turn, which refuses it.
  for (std::string_view rest = text;;) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    if (item.empty())
      throw UsageError("--column has an empty item in " + shown(text) +
                       ": give columns such as 2,4-7 separated by single commas");
    if (item == ALL_COLUMNS)
      throw UsageError("--column " + std::string(ALL_COLUMNS) +
                       " stands alone: it takes every column of numbers");
    // The search starts at the second character, so a leading minus is not taken for a range: -3
    // goes whole to read_column, which refuses it as below 1.
    const std::size_t dash = item.find('-', 1);
    if (dash == std::string_view::npos) {
      add(column(item));
    } else {
      if (dash + 1 == item.size())
        throw UsageError("--column's range " + shown(std::string(item)) +
                         " needs both its ends, as in 4-7");
      const std::size_t low = column(item.substr(0, dash));
      const std::size_t high = column(item.substr(dash + 1));
      // Equal ends are allowed, so 4-4 is just column 4.
      if (high < low)
        throw UsageError("--column's range " + shown(std::string(item)) +
                         " runs downwards: write it " + std::to_string(high) + "-" +
                         std::to_string(low));
      for (std::size_t c = low; c <= high; ++c) add(c);
    }
    if (comma == std::string_view::npos) return columns;
    rest.remove_prefix(comma + 1);
  }
}

Settings read_settings(const AnswerOptions& options) {
  // Comes before any value is read, so options that exclude each other are reported even if one of
  // them also holds a bad number.
  check_combinations(options);
  Settings settings;
  settings.faithful = options.faithful;
  settings.fractions = options.exact;
  settings.digits = read_digits(options.digits);
  settings.format = read_choice("--format", FORMATS, options.format);
  settings.spacing = read_spacing(options.spacing);
  if (!options.integral.empty())
    settings.integral = {read_number("--integral", options.integral[0], "two numbers A B"),
                         read_number("--integral", options.integral[1], "two numbers A B")};
  return settings;
}

Form request_form(const Settings& settings, std::optional<int> degree) {
  std::optional<int> np;
  // When points are listed in settings.at, their count fixes NP: five entries make it 5. Otherwise
  // it stays open.
  if (!settings.at.empty()) np = static_cast<int>(settings.at.size());
  return Form{!settings.integral, degree, settings.faithful, np};
}

// Builds a line such as "NP 5, NI 3, ND 0, NS 2 (degree 2)". Numbers the user typed are shown by
// their text, so 21/2 stays 21/2.
std::string describe(const Request& request, const Settings& settings, bool with_ni) {
  std::string text = "NP " + std::to_string(request.np);
  if (request.point) {
    if (with_ni) text += ", NI " + request.point->ni.text;
    text += ", ND " + std::to_string(request.point->nd);
  } else if (settings.integral) {
    text +=
        ", integral from " + (*settings.integral)[0].text + " to " + (*settings.integral)[1].text;
  }
  text +=
      ", NS " + std::to_string(request.ns) + " (degree " + std::to_string(request.degree()) + ")";
  if (settings.spacing) text += ", spacing " + settings.spacing->text;
  // Adds nothing for an empty list; otherwise the name, a blank and the values joined by commas,
  // as in ", at 1,2,4".
  const auto list = [&](const char* name, const std::vector<Typed>& values) {
    if (values.empty()) return;
    text.append(", ").append(name);
    for (std::size_t i = 0; i < values.size(); ++i) text.append(i ? "," : " ").append(values[i].text);
  };
  list("at", settings.at);
  list("sigma", settings.sigma);
  return text;
}

}  // namespace talmo::cli
