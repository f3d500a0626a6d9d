// The options that `weights`, `table` and the subcommands built on them
// share: how requests are answered and how the answers are written.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "choices.h"
#include "request.h"

namespace CLI {
class App;
class Option;
}

namespace talmo::cli {

enum class Format { TEXT, CSV, JSON, C };

// The values of --format, the default first; OUTPUT FORMATS in the manual
// page has a section for each.
inline constexpr Choice<Format> FORMATS[] = {
    {"text", Format::TEXT, "the default"},
    {"csv", Format::CSV, ""},
    {"json", Format::JSON, ""},
    {"c", Format::C, "a C header"},
};

// How the requests of one invocation are answered and written.
struct Settings {
  bool faithful = false;   // the dialogue's own doubles, from its engine
  bool fractions = false;  // the text shows the exact fractions
  int digits = 0;          // significant digits of a double; 0: the shortest that reads back
  Format format = Format::TEXT;
  std::optional<Typed> spacing;                  // of the samples; 1 when none
  std::optional<std::array<Typed, 2>> integral;  // [A, B] in place of NI and ND
  std::vector<Typed> at;                         // the abscissae, in place of 1..NP
  std::vector<Typed> sigma;                      // the samples' standard deviations
};

// An option that takes a value, its help showing the value's name.
CLI::Option* add_valued(CLI::App& app, const std::string& name, std::string& into,
                        const std::string& help, const std::string& value);
CLI::Option* add_valued(CLI::App& app, const std::string& name, std::vector<std::string>& into,
                        const std::string& help, const std::string& value);

// The options as typed, before they are checked.
struct AnswerOptions {
  std::string spacing;
  std::vector<std::string> integral;
  bool exact = false;
  std::string digits;
  bool faithful = false;
  std::string format = "text";
};

// Adds --spacing, --integral, --exact, --digits, --faithful and --format.
void add_answer_options(CLI::App& app, AnswerOptions& options);
// What --help says of them.
extern const char* const ANSWER_OPTIONS_HELP;
// Each one alone, for a subcommand that takes only some of them.
void add_spacing_option(CLI::App& app, std::string& spacing);
void add_integral_option(CLI::App& app, std::vector<std::string>& integral);
void add_digits_option(CLI::App& app, std::string& digits);
// --column K of the commands that read a data file.
void add_column_option(CLI::App& app, std::string& column);
// --column LIST of talmo filter, which filters every column listed.
void add_columns_option(CLI::App& app, std::string& columns);
// The word of --column LIST for every column of numbers.
constexpr std::string_view ALL_COLUMNS = "all";

// The settings the options give. Throws UsageError for a malformed value or
// for options that exclude each other.
Settings read_settings(const AnswerOptions& options);
// Each one alone; an empty text is an option not given.
std::optional<Typed> read_spacing(const std::string& text);
int read_digits(const std::string& text);
std::size_t read_column(const std::string& text, std::string_view option = "--column");
// --column LIST: columns from 1, in the order given, items separated by ","
// each a column K or a range A-B of the columns A to B (A <= B); or
// ALL_COLUMNS alone, filter::NUMBER_COLUMNS. Throws UsageError for an empty
// item, a column that is not a whole number from 1 to filter::MOST_FIELDS,
// a range that runs downwards, and a column listed twice.
std::vector<std::size_t> read_columns(const std::string& text);

// The form a request's values take under these settings, with --degree when given.
Form request_form(const Settings& settings, std::optional<int> degree);

// A request in words, as the text output and the messages name it:
// "NP 5, NI 3, ND 0, NS 2 (degree 2)"; without NI for a matrix's window.
std::string describe(const Request& request, const Settings& settings, bool with_ni = true);

}  // namespace talmo::cli
