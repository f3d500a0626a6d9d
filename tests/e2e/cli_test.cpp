// The command line, run as a user runs it: invocations with their exact
// output, messages and exit status.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/invocation.h"
#include "support/program.h"
#include "support/texts.h"

namespace talmo::e2e {
namespace {

using namespace support;

// Runs talmo on chosen arguments and standard input and compares the bytes it writes and its exit
// status with what is expected. The suites of Invocations all feed one parameterised test, which
// hands each to expect_invocation. The expected texts are built from shared constants and small
// builders such as overflowed_text and usage, so a change of wording or layout in the program
// shows up in many cases at once. The tests after the suites check what one fixed pair of input
// and output cannot: two runs that must agree, a header that must compile, documentation that must
// list every option, or the timing and order of a batch's answers. Several of them take
// transcripts apart with the line parsers defined above them, which rely on the exact column
// widths of the dialogue.
class CommandLine : public testing::TestWithParam<Invocation> {};

// One body serves every suite below. No name generator is given, so gtest numbers the cases within
// a suite, and an invocation inserted in the middle shifts the numbers of those after it.
TEST_P(CommandLine, GivesItsOutputMessagesAndStatus) { expect_invocation(GetParam()); }

// 5 3 0 2, quadratic smoothing at the middle point: (-3, 12, 17, 12, -3)/35.
const std::string SMOOTHED_TEXT = R"(NP 5, NI 3, ND 0, NS 2 (degree 2)
1  -0.08571428571428572
2   0.34285714285714286
3   0.4857142857142857
4   0.34285714285714286
5  -0.08571428571428572
sum   1
norm  0.6969320524371696
exact to degree 3
)";

// The request of SMOOTHED_TEXT as one JSON object on a line. NI and the fractions are strings,
// which keep them exact and as typed, while the weights are numbers. The sum is 35/35 = 1 and the
// norm is sqrt(595)/35 = sqrt(17/35). The leading error belongs to the first power not reproduced,
// x^4 about the middle point: (2 * -3 * 16 + 2 * 12 * 1)/35 = -72/35, where the true value is 0.
const std::string SMOOTHED_JSON =
    R"({"np":5,"ni":"3","nd":0,"ns":2,"degree":2,)"
    R"("weights":[-0.08571428571428572,0.34285714285714286,0.4857142857142857,0.34285714285714286,-0.08571428571428572],)"
    R"("numerators":["-3","12","17","12","-3"],"denominator":"35","sum":1,"norm":0.6969320524371696,)"
    R"("exact_degree":3,"error":null,"integral":null,"leading_error":"-72/35"})"
    "\n";

// Joins copies with nothing between them, so a separator has to be part of the text. A count of 0
// or less gives an empty string. The JSON list of 20 weights below takes 19 copies with a comma
// and adds the last one without.
std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all.append(text);
  return all;
}

// One record a weight, with the request's four values repeated in each. The header appears once
// for a whole batch or table, and also when no request was answered. Numerator and denominator
// stay empty under --faithful, which leaves two commas at the end of a record.
const std::string CSV_HEADER = "np,ni,nd,ns,i,weight,numerator,denominator\n";

// An Invocation holds, in order, its name, the arguments, standard input, then the expected
// standard output, standard error and exit status. The first entries ask for the same weights in
// different ways and so share SMOOTHED_TEXT: NS 2 at NP 5 means degree 5 - 1 - 2 = 2, the value
// that --degree gives directly. The last entry pins digits known to be wrong: its sum of 0.6089 is
// about 0.030445 for each of 20 weights, where the true mean has 0.05 and a sum of 1.
INSTANTIATE_TEST_SUITE_P(
    Weights, CommandLine,
    testing::Values(
        Invocation{"text", {"weights", "5", "3", "0", "2"}, "", SMOOTHED_TEXT, "", 0},
        Invocation{"the degree in place of NS",
                   {"weights", "--degree", "2", "5", "3", "0"},
                   "",
                   SMOOTHED_TEXT,
                   "",
                   0},
        Invocation{"the values after --, which ends the options",
                   {"weights", "--", "5", "3", "0", "2"},
                   "",
                   SMOOTHED_TEXT,
                   "",
                   0},
        Invocation{"the values in one argument, in the dialogue's notation",
                   {"weights", "5,3:0 = 2"},
                   "",
                   SMOOTHED_TEXT,
                   "",
                   0},
        Invocation{"the exact fractions",
                   {"weights", "--exact", "5", "3", "0", "2"},
                   "",
                   "NP 5, NI 3, ND 0, NS 2 (degree 2)\n(-3, 12, 17, 12, -3)/35\nsum   1\n"
                   "norm  0.6969320524371696 (squared 17/35)\nexact to degree 3\n",
                   "",
                   0},
        Invocation{"CSV",
                   {"weights", "--format", "csv", "5", "3", "0", "2"},
                   "",
                   CSV_HEADER +
                       "5,3,0,2,1,-0.08571428571428572,-3,35\n5,3,0,2,2,0.34285714285714286,12,35\n"
                       "5,3,0,2,3,0.4857142857142857,17,35\n5,3,0,2,4,0.34285714285714286,12,35\n"
                       "5,3,0,2,5,-0.08571428571428572,-3,35\n",
                   "",
                   0},
        Invocation{
            "JSON", {"weights", "--format", "json", "5", "3", "0", "2"}, "", SMOOTHED_JSON, "", 0},
        // Through every point, at a point: exact for every polynomial, which
        // is not the null of --faithful's weights, whose degree is not computed.
        Invocation{"JSON, exact for every polynomial",
                   {"weights", "--format", "json", "2", "1", "0", "0"},
                   "",
                   R"({"np":2,"ni":"1","nd":0,"ns":0,"degree":1,"weights":[1,0],)"
                   R"("numerators":["1","0"],"denominator":"1","sum":1,"norm":1,)"
                   R"("exact_degree":"all","error":null,"integral":null,"leading_error":null})"
                   "\n",
                   "",
                   0},
        Invocation{"fewer digits",
                   {"weights", "--digits", "3", "5", "3", "0", "2"},
                   "",
                   "NP 5, NI 3, ND 0, NS 2 (degree 2)\n1  -0.0857\n2   0.343\n3   0.486\n4   "
                   "0.343\n5  -0.0857\n"
                   "sum   1\nnorm  0.697\nexact to degree 3\n",
                   "",
                   0},
        // Midway between the points, the cubic through four of them: (-1, 9, 9, -1)/16;
        // NI as typed, whether a decimal or a fraction.
        Invocation{
            "NI a fraction, as typed",
            {"weights", "--format", "csv", "4", "5/2", "0", "0"},
            "",
            CSV_HEADER +
                "4,5/2,0,0,1,-0.0625,-1,16\n4,5/2,0,0,2,0.5625,9,16\n4,5/2,0,0,3,0.5625,9,16\n"
                "4,5/2,0,0,4,-0.0625,-1,16\n",
            "",
            0},
        Invocation{"NI a decimal, as typed",
                   {"weights", "--exact", "4", "2.5", "0", "0"},
                   "",
                   "NP 4, NI 2.5, ND 0, NS 0 (degree 3)\n(-1, 9, 9, -1)/16\nsum   1\n"
                   "norm  0.8003905296791061 (squared 41/64)\nexact to degree 3\n",
                   "",
                   0},
        // The first derivative (-2, -1, 0, 1, 2)/10, per unit of a spacing of 1/2.
        Invocation{"a spacing divides a derivative",
                   {"weights", "--spacing", "1/2", "5", "3", "1", "2"},
                   "",
                   "NP 5, NI 3, ND 1, NS 2 (degree 2), spacing 1/2\n1  -0.4\n2  -0.2\n3   0\n4   "
                   "0.2\n5   0.4\n"
                   "sum   0\nnorm  0.6324555320336759\nexact to degree 2\n",
                   "",
                   0},
        // Boole's rule over four unit intervals: 2/45 (7, 32, 12, 32, 7), exact for quintics.
        Invocation{"the plain integral over an interval",
                   {"weights", "--integral", "1", "5", "--exact", "5", "0"},
                   "",
                   "NP 5, integral from 1 to 5, NS 0 (degree 4)\n(14, 64, 24, 64, 14)/45\nsum   4\n"
                   "norm  2.126841975823182 (squared 1832/405)\nexact to degree 5\n",
                   "",
                   0},
        // Simpson's rule, in CSV: the interval's ends take the places of NI and ND.
        Invocation{"an integral in CSV, its degree given",
                   {"weights", "--integral", "1", "3", "--degree", "2", "--format", "csv", "3"},
                   "",
                   "np,a,b,ns,i,weight,numerator,denominator\n"
                   "3,1,3,0,1,0.3333333333333333,1,3\n3,1,3,0,2,1.3333333333333333,4,3\n"
                   "3,1,3,0,3,0.3333333333333333,1,3\n",
                   "",
                   0},
        // The mean over [1, 5] of the quartic through five points: (7, 32, 12, 32, 7)/90.
        Invocation{"ND -1, the dialogue's integral",
                   {"weights", "--exact", "5", "5", "-1", "0"},
                   "",
                   "NP 5, NI 5, ND -1, NS 0 (degree 4)\n(7, 32, 12, 32, 7)/90\nsum   1\n"
                   "norm  0.5317104939557955 (squared 229/810)\nexact to degree 5\n",
                   "",
                   0},
        // A plain 20-point mean: the dialogue prints .03045 for 1/20, and so
        // does --faithful, with all its digits; the exact engine gives 0.05.
        Invocation{"the dialogue's own doubles",
                   {"weights", "--faithful", "--format", "csv", "3", "2", "0", "0"},
                   "",
                   CSV_HEADER + "3,2,0,0,1,0,,\n3,2,0,0,2,1,,\n3,2,0,0,3,0,,\n",
                   "",
                   0},
        Invocation{
            "the dialogue's own doubles where they are wrong",
            {"weights", "--faithful", "--digits", "4", "--format", "json", "20", "20", "0", "19"},
            "",
            R"({"np":20,"ni":"20","nd":0,"ns":19,"degree":0,"weights":[)" +
                repeated("0.03045,", 19) + "0.03045" +
                R"(],"numerators":null,"denominator":null,"sum":0.6089,"norm":0.1362,"exact_degree":null,)"
                R"("error":null,"integral":null,"leading_error":null})"
                "\n",
            "",
            0}));

// An answer beyond the doubles' range: written as it rounds, the request
// named on standard error, status 4 unless a failure's status is worse.
std::string overflowed_text(const std::string& request, const std::string& sum,
                            const std::string& exact_degree) {
  // The signs + - - - + suit both kinds of request that use this: far from the window the
  // quadratic fit grows as (2, -1, -2, -1, 2)/14 times the squared distance, and its second
  // derivative is (2, -1, -2, -1, 2)/7. The sum is a parameter because it stays finite. Adding the
  // printed weights would give inf - inf, which is not a number, so the expected 1 or 0 can only
  // come from the exact values.
  return "NP 5, " + request + "\n1   inf\n2  -inf\n3  -inf\n4  -inf\n5   inf\nsum   " + sum +
         "\nnorm  inf\nexact to degree " + exact_degree + "\n";
}

// Degree 2 squares the distance from the window: about 1e200 squared is 1e400, past the largest
// double of about 1.8e308, so each of the five weights overflows.
const std::string FAR_NI = "NI 1e200, ND 0, NS 2 (degree 2)";
// A second derivative is divided by the spacing squared, here 1e-400, so weights of order 1 become
// about 1e400. The text leaves out NP because it is placed after "NP 5, " wherever it is used.
const std::string TINY_SPACING = "NI 3, ND 2, NS 2 (degree 2), spacing 1e-200";
const std::string BEYOND_WEIGHT = ": a weight is beyond the range of the doubles\n";

// (2, -1, -2, -1, 2)/7 times 10^400, and its squared norm 2/7 times 10^800.
std::string tiny_spacing_exact() {
  // The digits are written out because the fractions must appear whole even where their doubles
  // are infinite. The squared norm is (4 + 1 + 4 + 1 + 4)/49 = 14/49 = 2/7 times the square of
  // 10^400, hence 800 zeros. The norm itself, about 5e399, still prints as inf.
  const std::string e400(400, '0');
  return "NP 5, " + TINY_SPACING + "\n(2" + e400 + ", -1" + e400 + ", -2" + e400 + ", -1" + e400 +
         ", 2" + e400 + ")/7\nsum   0\nnorm  inf (squared 2" + std::string(800, '0') +
         "/7)\nexact to degree 3\n";
}

// Overflow does not suppress an answer: each case expects the full output as well as the message.
// At NI 3e154 the largest weight is 9e308 * 2/14 = 1.29e308, which fits, but the norm is 9e308 /
// sqrt(14) = 2.4e308, which does not, so the message names the norm alone. In the batch with a
// failed line, status 3 wins over 4. The matrix has three overflowing rows of one window and
// expects a single message.
INSTANTIATE_TEST_SUITE_P(
    BeyondTheDoubles, CommandLine,
    testing::Values(
        Invocation{"weights far outside the window",
                   {"weights", "5", "1e400", "0", "2"},
                   "",
                   overflowed_text("NI 1e400, ND 0, NS 2 (degree 2)", "1", "2"),
                   "talmo: NP 5, NI 1e400, ND 0, NS 2 (degree 2)" + BEYOND_WEIGHT,
                   4},
        Invocation{"a derivative at a tiny spacing",
                   {"weights", "--spacing", "1e-200", "5", "3", "2", "2"},
                   "",
                   overflowed_text(TINY_SPACING, "0", "3"),
                   "talmo: NP 5, " + TINY_SPACING + BEYOND_WEIGHT,
                   4},
        Invocation{"the exact fractions, still told",
                   {"weights", "--exact", "--spacing", "1e-200", "5", "3", "2", "2"},
                   "",
                   tiny_spacing_exact(),
                   "talmo: NP 5, " + TINY_SPACING + BEYOND_WEIGHT,
                   4},
        Invocation{"finite weights whose norm is not",
                   {"weights", "5", "3e154", "0", "2"},
                   "",
                   "NP 5, NI 3e154, ND 0, NS 2 (degree 2)\n1   1.2857142857142858e+308\n"
                   "2  -6.428571428571429e+307\n3  -1.2857142857142858e+308\n"
                   "4  -6.428571428571429e+307\n5   1.2857142857142858e+308\nsum   1\n"
                   "norm  inf\nexact to degree 2\n",
                   "talmo: NP 5, NI 3e154, ND 0, NS 2 (degree 2): the norm is beyond the range "
                   "of the doubles\n",
                   4},
        Invocation{"a line of a batch among good ones",
                   {"weights"},
                   "5 3 0 2\n5 1e200 0 2\n5 3 0 2\n",
                   SMOOTHED_TEXT + "\n" + overflowed_text(FAR_NI, "1", "2") + "\n" + SMOOTHED_TEXT,
                   "talmo: line 2" + BEYOND_WEIGHT,
                   4},
        Invocation{
            "a line of a batch beside one that fails",
            {"weights"},
            "5 1e200 0 2\nx\n",
            overflowed_text(FAR_NI, "1", "2"),
            "talmo: line 1" + BEYOND_WEIGHT + "talmo: line 2: NP must be a whole number, not x\n",
            3},
        Invocation{"a combination of a table's lists",
                   {"table", "--np", "5", "--ni", "3,1e200", "--nd", "0", "--ns", "2"},
                   "",
                   SMOOTHED_TEXT + "\n" + overflowed_text(FAR_NI, "1", "2"),
                   "talmo: NP 5, " + FAR_NI + BEYOND_WEIGHT,
                   4},
        Invocation{
            "a table's window, told once",
            {"table", "--np", "3", "--matrix", "--nd", "2", "--ns", "0", "--spacing", "1e-200"},
            "",
            "NP 3, ND 2, NS 0 (degree 2), spacing 1e-200: one row for each NI from 1 to 3\n"
            "1  inf  -inf  inf\n2  inf  -inf  inf\n3  inf  -inf  inf\n",
            "talmo: NP 3, ND 2, NS 0 (degree 2), spacing 1e-200" + BEYOND_WEIGHT,
            4}));

// The command that arguments call: "talmo weights", or "talmo" without a subcommand.
std::string command_of(const std::vector<std::string>& arguments) {
  // Looks through all the arguments, not just the first, and the earliest one that is a
  // subcommand's name decides. So "--exact weights 5 3 0 2" belongs to "talmo weights". A value
  // spelled like a subcommand would be taken for it if it stood before the real one. A new
  // subcommand has to be added to this list, or its usage errors would be expected under plain
  // "talmo".
  for (const std::string& argument : arguments)
    for (const char* subcommand : {"weights", "table", "plot", "filter", "choose"})
      if (argument == subcommand) return "talmo " + argument;
  // Reached for arguments such as "5 3 0 2" or "-", whose errors the program reports in its own
  // name.
  return "talmo";
}

// Each usage error: nothing on standard output, one message, status 2.
Invocation usage(const char* what, std::vector<std::string> arguments, const std::string& message) {
  // Made before the arguments are moved into the Invocation. Afterwards the vector has unspecified
  // contents, and command_of could fall back on plain "talmo" and expect the wrong text.
  std::string err = usage_error(command_of(arguments), message);
  return {what, std::move(arguments), "", "", std::move(err), 2};
}

// Several cases fix which of two errors is told. For "foo" the malformed value comes before the
// missing ones, and with "--smooth -x" the first unknown option is named. Where a limit applies to
// the degree, the case may still give NS: 10001 - 1 - 9734 = 266, one more than the 265 allowed.
// The upper end of NS is spelled out as "= 4" for 5, but not for -1 or 3e9. The ND of "-2" must
// reach the range check as a value rather than be refused as an unknown option.
INSTANTIATE_TEST_SUITE_P(
    UsageErrors, CommandLine,
    testing::Values(
        usage("a malformed value", {"weights", "5", "3", "0", "2x"},
              "NS must be a whole number, not 2x"),
        usage("a value missing", {"weights", "5", "3", "0"},
              "NS is missing (a request is NP NI ND NS)"),
        usage("a word, told before what is missing", {"weights", "foo"},
              "NP must be a whole number, not foo"),
        usage("a fifth value", {"weights", "5", "3", "0", "2", "7"},
              "too many values: 7 after NS (a request is NP NI ND NS)"),
        usage("an empty value", {"weights", "5", "", "0", "2"},
              "NI is empty (a request is NP NI ND NS)"),
        usage("NP too small", {"weights", "1", "3", "0", "0"}, "NP must be from 2 to 10001, not 1"),
        usage("NP too large", {"weights", "10002", "3", "0", "0"},
              "NP must be from 2 to 10001, not 10002"),
        usage("a degree beyond the work of a request", {"weights", "10001", "3", "0", "9734"},
              "the degree must be from 0 to 265 at NP = 10001, not 266: a higher one takes more "
              "work than a request may take"),
        usage("a degree beyond the work of a request, given as such",
              {"weights", "--degree", "674", "2001", "3", "0"},
              "the degree must be from 0 to 673 at NP = 2001, not 674: a higher one takes more "
              "work than a request may take"),
        usage("NP not whole", {"weights", "4.5", "3", "0", "0"},
              "NP must be a whole number, not 4.5"),
        usage("NI not a number", {"weights", "5", "x3", "0", "2"},
              "NI must be a number such as 3, -2, 10.5 or 21/2, not x3"),
        usage("NI too long for its degree", {"weights", "20", "1e2000", "0", "0"},
              "NI is too long for degree 19: its numerator and denominator must have at most "
              "6553 bits, not 1e2000"),
        usage("ND below -1", {"weights", "5", "3", "-2", "0"},
              "ND must be from -1 to 1000, not -2"),
        usage("NS not below NP", {"weights", "5", "3", "0", "5"},
              "NS must be from 0 to NP - 1 = 4, not 5"),
        usage("NS below 0", {"weights", "5", "3", "0", "-1"},
              "NS must be from 0 to NP - 1, not -1"),
        usage("NS far beyond any NP", {"weights", "5", "3", "0", "3e9"},
              "NS must be from 0 to NP - 1, not 3e9"),
        usage("a degree far beyond any NP", {"weights", "--degree", "3e9", "5", "3", "0"},
              "the degree must be from 0 to NP - 1, not 3e9"),
        usage("a degree beyond NP - 1", {"weights", "--degree", "5", "5", "3", "0"},
              "the degree must be from 0 to NP - 1 = 4, not 5"),
        usage("NS beside --degree", {"weights", "--degree", "2", "5", "3", "0", "2"},
              "too many values: 2 after ND (a request is NP NI ND)"),
        usage("NI beside --integral", {"weights", "--integral", "1", "5", "5", "3", "0", "0"},
              "too many values: 0 after NS (a request is NP NS)"),
        usage("--faithful with a fractional NI", {"weights", "--faithful", "5", "2.5", "0", "0"},
              "NI must be a whole number from -32768 to 32767 under --faithful, not 2.5"),
        usage("--faithful with NP beyond 20", {"weights", "--faithful", "21", "3", "0", "0"},
              "NP must be from 2 to 20 under --faithful, not 21"),
        usage("--faithful with ND not below NP", {"weights", "--faithful", "5", "3", "5", "0"},
              "ND must be less than NP = 5 under --faithful, not 5"),
        usage(
            "--faithful and --exact", {"weights", "--faithful", "--exact", "5", "3", "0", "2"},
            "--faithful and --exact exclude each other: the dialogue's doubles have no fractions"),
        usage("--spacing not above 0", {"weights", "--spacing", "0", "5", "3", "1", "2"},
              "--spacing must be greater than 0, not 0"),
        usage("--digits out of range", {"weights", "--digits", "18", "5", "3", "0", "2"},
              "--digits must be a whole number from 1 to 17, not 18"),
        usage("--integral with one number", {"weights", "--integral", "1"},
              "--integral needs its values: A B"),
        usage("an unknown format", {"weights", "--format", "xml", "5", "3", "0", "2"},
              "--format must be text, csv, json or c, not xml"),
        usage("an unknown option", {"weights", "5", "3", "0", "2", "--smooth", "-x"},
              "unknown option --smooth for talmo weights"),
        usage("no subcommand", {"5", "3", "0", "2"},
              "5 is not a subcommand: talmo --help lists them"),
        usage("an option but no subcommand", {"--digits", "3"},
              "unknown option --digits for talmo"),
        usage("nothing but an argument", {"-"}, "- is not a subcommand: talmo --help lists them"),
        usage("a value without its option", {"table", "5", "--np", "3"},
              "talmo table takes no 5: every value follows its option"),
        usage("the exact dialogue with a value", {"--exact", "5"},
              "talmo --exact runs the dialogue and takes nothing more, not 5"),
        usage("the exact dialogue before a subcommand", {"--exact", "weights", "5", "3", "0", "2"},
              "--exact before a subcommand runs the dialogue: give it after the subcommand")));

// What the argument parser itself refuses, in every command: a value missing
// after its option, an empty one (which would pass for the option left out),
// a value given to a flag, and options that others make meaningless.
INSTANTIATE_TEST_SUITE_P(
    ParserErrors, CommandLine,
    testing::Values(
        usage("a value missing at the end", {"weights", "5", "3", "0", "2", "--format"},
              "--format needs a value: FORMAT"),
        usage("two values missing", {"table", "--np", "5", "--ns", "0", "--integral"},
              "--integral needs its values: A B"),
        usage("one of two values missing", {"weights", "--integral", "1"},
              "--integral needs its values: A B"),
        usage("the second --integral short of a value",
              {"weights", "--integral", "1", "2", "--integral", "3"},
              "--integral needs its values: A B"),
        usage("a value missing in plot", {"plot", "5", "3", "0", "2", "--svg"},
              "--svg needs a value: FILE"),
        usage("a value missing in filter", {"filter", "--np"}, "--np needs a value: NP"),
        usage("a flag with a value", {"weights", "--exact=yes", "5", "3", "0", "2"},
              "--exact takes no value"),
        usage("a flag of table with a value", {"table", "--np", "5", "--matrix=1"},
              "--matrix takes no value"),
        usage("an empty --spacing", {"weights", "--spacing", "", "5", "3", "1", "2"},
              "--spacing is empty: give H or leave it out"),
        usage("an empty --spacing in one argument", {"weights", "--spacing=", "5", "3", "1", "2"},
              "--spacing is empty: give H or leave it out"),
        usage("an empty --degree", {"weights", "--degree", "", "5", "3", "0"},
              "--degree is empty: give D or leave it out"),
        usage("an empty --digits", {"weights", "--digits", "", "5", "3", "0", "2"},
              "--digits is empty: give N or leave it out"),
        usage("an empty --format", {"weights", "--format", "", "5", "3", "0", "2"},
              "--format is empty: give FORMAT or leave it out"),
        usage("an empty end of --integral", {"weights", "--integral", "1", "", "5", "2"},
              "--integral is empty: give A B or leave it out"),
        usage("an empty --degree beside --ns", {"table", "--np", "5", "--ni", "1", "--nd", "0",
                                                "--ns", "2", "--degree", ""},
              "--degree is empty: give LIST or leave it out"),
        usage("an empty --svg", {"plot", "--svg", "", "5", "3", "0", "2"},
              "--svg is empty: give FILE or leave it out"),
        usage("an empty --nd of filter", {"filter", "--np", "5", "--ns", "2", "--nd", ""},
              "--nd is empty: give ND or leave it out"),
        usage("an empty file name", {"filter", "--np", "5", "--ns", "2", ""}, "FILE is empty"),
        usage("--ascii with --svg", {"plot", "--ascii", "--svg", "-", "5", "3", "0", "2"},
              "--ascii is for the terminal's picture: leave it out with --svg"),
        usage("a value missing in choose", {"choose", "--criterion"},
              "--criterion needs a value: NAME"),
        usage("an empty value in choose", {"choose", "--digits="},
              "--digits is empty: give N or leave it out"),
        usage("a value not in its list", {"choose", "--criterion", "x"},
              "--criterion must be loo or gcv, not x")));

// Which status a bad number gets, in every command: a value typed on the
// command line that is malformed, out of its range or too large to read is a
// usage error (2); a request from a line of standard input or a combination
// of a table that the engine cannot answer failed (3), the others answered.
const std::string TOO_LONG_NI =
    "NI is too long for degree 19: its numerator and denominator must have at most 6553 bits, "
    "not 1e2000";
// The same bad value appears typed and read, to show that only its source decides the status: "20
// 1e2000 0 0" gives 2 as arguments and 3 on a line of standard input, with the same reason in
// both. 1e2000 can be read but needs 6644 bits, more than degree 19 allows, while 1e1000000000 is
// refused before any degree matters. In a table, a value that cannot be read ends the command, and
// one too long for a combination fails that combination.
INSTANTIATE_TEST_SUITE_P(
    BadNumbers, CommandLine,
    testing::Values(
        usage("weights: too large to read", {"weights", "5", "1e1000000000", "0", "2"},
              "NI is too large to be read: 1e1000000000"),
        usage("weights: too close to 0 to read", {"weights", "5", "1e-1000000000", "0", "2"},
              "NI is too close to 0 to be read: 1e-1000000000"),
        usage("weights: too long for the degree", {"weights", "20", "1e2000", "0", "0"},
              TOO_LONG_NI),
        Invocation{"weights: too long on a line of standard input",
                   {"weights"},
                   "20 1e2000 0 0\n",
                   "",
                   "talmo: line 1: " + TOO_LONG_NI + "\n",
                   3},
        usage("table: too large to read", {"table", "--np", "5", "--ni", "1e1000000000", "--nd",
                                           "0", "--ns", "2"},
              "NI is too large to be read: 1e1000000000"),
        usage("table: a range's end too large", {"table", "--np", "5", "--ni", "1", "--nd",
                                                 "0..99999999999999999999", "--ns", "0"},
              "--nd: the end 99999999999999999999 of 0..99999999999999999999 is too large"),
        Invocation{"table: a combination too long for its degree",
                   {"table", "--np", "20", "--ni", "1e2000", "--nd", "0", "--ns", "0"},
                   "",
                   "",
                   "talmo: NP 20, NI 1e2000, ND 0, NS 0 (degree 19): " + TOO_LONG_NI + "\n",
                   3},
        usage("plot: too large to read", {"plot", "5", "3", "0", "2", "--spacing", "1e999999"},
              "--spacing is too large to be read: 1e999999"),
        usage("plot: too long for the degree", {"plot", "20", "1e2000", "0", "0"}, TOO_LONG_NI),
        usage("filter: too large to read", {"filter", "--np", "1e1000000000", "--ns", "2"},
              "NP is too large to be read: 1e1000000000"),
        usage("an option's value too large to read", {"weights", "--digits", "1e999999", "5"},
              "--digits is too large to be read: 1e999999")));

// The text with each dash of these tests (all three bytes in UTF-8) made "-".
std::string hyphenated(const std::string& text) {
  // Works on bytes, not characters: each of the four dashes is three bytes in UTF-8, and
  // everything else is copied byte by byte. The minus sign followed by "3/2" is six bytes and
  // becomes the four of "-3/2".
  std::string ascii;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Near the end substr returns fewer than three bytes, which equal none of the dashes, so the
    // last characters need no check of their own.
    const std::string three = text.substr(at, 3);
    if (three == "\u2212" || three == "\u2010" || three == "\u2013" || three == "\u2014") {
      ascii += '-';
      // Skips two of the dash's bytes, and the loop's own step skips the third. Without this the
      // two continuation bytes would be copied after the "-".
      at += 2;
    } else {
      ascii += text[at];
    }
  }
  return ascii;
}

// The minus sign U+2212 and the dashes that the dialogue takes for "-" are
// minus signs in every command, in the output as "-".
TEST(CommandLineNumbers, TakeTheMinusSignAndTheDashesForHyphens) {
  // The dashes stand wherever a number can: in plain values, in an exponent, at both ends of a
  // range, in an option's value and in a line of standard input. Each of the dashes that
  // hyphenated knows occurs at least once except U+2014 among the arguments, which comes in the
  // batch's input instead.
  const struct {
    std::vector<std::string> arguments;
    std::string input;
  } cases[] = {
      {{"weights", "--format", "json", "5", "\u2212" "3/2", "\u2212" "1", "2"}, ""},
      {{"weights", "--format", "c", "--integral", "\u2013" "1", "\u2010" "1e\u2212" "1", "5",
        "2"},
       ""},
      {{"weights", "--format", "csv"}, "5 \u2014" "2 0 2\n"},
      {{"table", "--np", "5", "--ni", "\u2212" "2..\u2212" "1", "--nd", "\u2212" "1", "--ns",
        "2", "--format", "csv"},
       ""},
      {{"plot", "--svg", "-", "5", "\u2212" "1", "0", "2"}, ""},
      {{"filter", "--np", "3", "--ns", "1", "--edges", "constant", "--cval", "\u2212" "2.5"},
       "1\n2\n4\n8\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> hyphens;
    for (const std::string& argument : c.arguments) hyphens.push_back(hyphenated(argument));
    // The same command is run twice, with the dashes and with plain hyphens, so no expected output
    // has to be written down here.
    const Result dashed = run_with(c.arguments, c.input);
    const Result plain = run_with(hyphens, hyphenated(c.input));
    // An argument that begins with a dash could be refused as an unknown option or a malformed
    // value, and the message would show here.
    EXPECT_EQ(dashed.err, "") << hyphens.front() << " " << hyphens.back();
    EXPECT_EQ(dashed.status, 0) << hyphens.back();
    // Equal output also shows that the program writes the typed NI or interval back with "-",
    // since the run with hyphens never saw another dash.
    EXPECT_EQ(dashed.out, plain.out) << hyphens.back();
    // Two empty outputs would be equal too, so the plain run must have written something.
    EXPECT_NE(plain.out, "");
  }
}

// An even window's output: at its sample by default, half-way to the next
// with --position NP/2 + 0.5 (x^2 at x = 0..6, a quadratic, exactly).
INSTANTIATE_TEST_SUITE_P(
    FilterPosition, CommandLine,
    testing::Values(
        Invocation{"an even window at its sample",
                   {"filter", "--np", "4", "--degree", "2", "--digits", "12"},
                   "0\n1\n4\n9\n16\n25\n36\n",
                   "5.55111512313e-17\n1\n4\n9\n16\n25\n36\n",
                   "",
                   0},
        Invocation{"an even window half-way between its middle samples",
                   {"filter", "--np", "4", "--degree", "2", "--digits", "12", "--position", "2.5"},
                   "0\n1\n4\n9\n16\n25\n36\n",
                   "5.55111512313e-17\n1\n6.25\n12.25\n20.25\n25\n36\n",
                   "",
                   0},
        usage("a position beyond the window",
              {"filter", "--np", "4", "--degree", "2", "--position", "5"},
              "the position must be from 1 to NP = 4, not 5"),
        usage("a position beyond the window of a chosen degree",
              {"filter", "--np", "4", "--degree", "auto", "--position", "5"},
              "the position must be from 1 to NP = 4, not 5"),
        usage("a position that is not a number",
              {"filter", "--np", "4", "--degree", "2", "--position", "x"},
              "--position must be a number such as 2 or 2.5, not x"),
        usage("--cval without --edges constant",
              {"filter", "--np", "4", "--degree", "2", "--edges", "mirror", "--cval", "1"},
              "--cval is the value beyond the ends of --edges constant: give that too"),
        usage("an unknown edge mode", {"filter", "--np", "4", "--degree", "2", "--edges", "x"},
              "--edges must be fit, mirror, nearest, wrap or constant, not x")));

// An option given again takes its last value; - asks for standard input.
INSTANTIATE_TEST_SUITE_P(
    Repeats, CommandLine,
    testing::Values(
        Invocation{"the last --format",
                   {"weights", "--format", "csv", "--format", "json", "5", "3", "0", "2"},
                   "",
                   SMOOTHED_JSON,
                   "",
                   0},
        Invocation{"the last --digits",
                   {"weights", "--digits", "17", "--digits", "3", "3", "2", "0", "2"},
                   "",
                   "NP 3, NI 2, ND 0, NS 2 (degree 0)\n1   0.333\n2   0.333\n3   0.333\nsum   1\n"
                   "norm  0.577\nexact to degree 1\n",
                   "",
                   0},
        Invocation{"the last --integral, its two values together",
                   {"weights", "--exact", "--digits", "4", "--integral", "1", "2", "--integral", "1",
                    "3", "3", "2"},
                   "",
                   "NP 3, integral from 1 to 3, NS 2 (degree 0)\n(2, 2, 2)/3\nsum   2\n"
                   "norm  1.155 (squared 4/3)\nexact to degree 1\n",
                   "",
                   0},
        Invocation{"- for the requests from standard input",
                   {"weights", "--format", "json", "-"},
                   "5 3 0 2\n",
                   SMOOTHED_JSON,
                   "",
                   0}));

// The batch: one request a line. A bad line is reported with its number and
// the reason; every other line is still answered, and the status is 3.
INSTANTIATE_TEST_SUITE_P(
    Batches, CommandLine,
    testing::Values(
        Invocation{"every line answered, blank and comment lines and a byte-order mark skipped",
                   {"weights", "--format", "csv"},
                   "\xEF\xBB\xBF# NP NI ND NS\n3 2 0 2\n\n  \t\n3,2,1,1\r\n3 = 1 : 0 # 0",
                   CSV_HEADER +
                       "3,2,0,2,1,0.3333333333333333,1,3\n3,2,0,2,2,0.3333333333333333,1,3\n"
                       "3,2,0,2,3,0.3333333333333333,1,3\n"
                       "3,2,1,1,1,-0.5,-1,2\n3,2,1,1,2,0,0,2\n3,2,1,1,3,0.5,1,2\n"
                       "3,1,0,0,1,1,1,1\n3,1,0,0,2,0,0,1\n3,1,0,0,3,0,0,1\n",
                   "",
                   0},
        Invocation{"bad lines among good ones",
                   {"weights", "--format", "csv"},
                   "3 2 0 2\n3 2 0\n3,,0,2\n0 2 0 2\n3 2 0 2x\n3 2 0 2 1\n3 2 0 2,\n3 2 1 1\n",
                   CSV_HEADER +
                       "3,2,0,2,1,0.3333333333333333,1,3\n3,2,0,2,2,0.3333333333333333,1,3\n"
                       "3,2,0,2,3,0.3333333333333333,1,3\n"
                       "3,2,1,1,1,-0.5,-1,2\n3,2,1,1,2,0,0,2\n3,2,1,1,3,0.5,1,2\n",
                   "talmo: line 2: NS is missing (a request is NP NI ND NS)\n"
                   "talmo: line 3: NI is empty (a request is NP NI ND NS)\n"
                   "talmo: line 4: NP must be from 2 to 10001, not 0\n"
                   "talmo: line 5: NS must be a whole number, not 2x\n"
                   "talmo: line 6: too many values: 1 after NS (a request is NP NI ND NS)\n"
                   "talmo: line 7: a separator ends the line after NS (a request is NP NI ND NS)\n",
                   3},
        Invocation{
            "JSON keeps one object a request, the failed ones with their error",
            {"weights", "--format", "json"},
            "5 3 0 2\n5 3 0 9\n",
            SMOOTHED_JSON +
                R"({"np":null,"ni":null,"nd":null,"ns":null,"degree":null,"weights":null,"numerators":null,)"
                R"("denominator":null,"sum":null,"norm":null,"exact_degree":null,)"
                R"("error":"NS must be from 0 to NP - 1 = 4, not 9","line":2,"integral":null,"leading_error":null})"
                "\n",
            "talmo: line 2: NS must be from 0 to NP - 1 = 4, not 9\n",
            3},
        Invocation{"text separates the requests by a blank line",
                   {"weights"},
                   "5 3 0 2\n5 3 0 2\n",
                   SMOOTHED_TEXT + "\n" + SMOOTHED_TEXT,
                   "",
                   0},
        Invocation{"no requests at all",
                   {"weights", "--format", "csv"},
                   "\n# nothing\n",
                   CSV_HEADER,
                   "",
                   0}));

// Tables: every combination of the lists, in the order of NP, NI, ND, NS;
// combinations outside the domain (NS not below NP) left out.
INSTANTIATE_TEST_SUITE_P(
    Tables, CommandLine,
    testing::Values(
        Invocation{"ranges, with NS 2 left out for NP 2",
                   {"table", "--np", "2..3", "--ni", "2", "--nd", "0..1", "--ns", "1..2",
                    "--format", "csv"},
                   "",
                   CSV_HEADER +
                       "2,2,0,1,1,0.5,1,2\n2,2,0,1,2,0.5,1,2\n2,2,1,1,1,0,0,1\n2,2,1,1,2,0,0,1\n"
                       "3,2,0,1,1,0.3333333333333333,1,3\n3,2,0,1,2,0.3333333333333333,1,3\n"
                       "3,2,0,1,3,0.3333333333333333,1,3\n3,2,0,2,1,0.3333333333333333,1,3\n"
                       "3,2,0,2,2,0.3333333333333333,1,3\n3,2,0,2,3,0.3333333333333333,1,3\n"
                       "3,2,1,1,1,-0.5,-1,2\n3,2,1,1,2,0,0,2\n3,2,1,1,3,0.5,1,2\n"
                       "3,2,1,2,1,0,0,1\n3,2,1,2,2,0,0,1\n3,2,1,2,3,0,0,1\n",
                   "",
                   0},
        Invocation{"all, and lists of single values",
                   {"table", "--np", "2", "--ni", "all,7/2", "--nd", "0", "--degree", "1",
                    "--format", "csv"},
                   "",
                   CSV_HEADER +
                       "2,1,0,0,1,1,1,1\n2,1,0,0,2,0,0,1\n2,2,0,0,1,0,0,1\n2,2,0,0,2,1,1,1\n"
                       "2,7/2,0,0,1,-1.5,-3,2\n2,7/2,0,0,2,2.5,5,2\n",
                   "",
                   0},
        Invocation{"the matrix of one window",
                   {"table", "--np", "3", "--nd", "0", "--ns", "1", "--matrix"},
                   "",
                   "NP 3, ND 0, NS 1 (degree 1): one row for each NI from 1 to 3\n"
                   "1    0.8333333333333334  0.3333333333333333  -0.16666666666666666\n"
                   "2    0.3333333333333333  0.3333333333333333    0.3333333333333333\n"
                   "3  -0.16666666666666666  0.3333333333333333    0.8333333333333334\n",
                   "",
                   0},
        Invocation{"the matrix as fractions",
                   {"table", "--np", "3", "--nd", "0", "--ns", "1", "--matrix", "--exact"},
                   "",
                   "NP 3, ND 0, NS 1 (degree 1): one row for each NI from 1 to 3\n"
                   "1  (5, 2, -1)/6\n2  (1, 1, 1)/3\n3  (-1, 2, 5)/6\n",
                   "",
                   0},
        usage("a value wrong for every NP",
              {"table", "--np", "3", "--ni", "1", "--nd", "-2", "--ns", "0"},
              "ND must be from -1 to 1000, not -2"),
        usage("a range that runs downwards",
              {"table", "--np", "5..3", "--ni", "1", "--nd", "0", "--ns", "0"},
              "--np: the range 5..3 runs downwards"),
        usage("nothing left", {"table", "--np", "2..3", "--ni", "1", "--nd", "0", "--ns", "3..4"},
              "no combination of these lists is a request: NS or the degree is beyond NP - 1"),
        usage("--matrix with --ni",
              {"table", "--np", "3", "--ni", "1", "--nd", "0", "--ns", "0", "--matrix"},
              "--matrix gives every NI from 1 to NP: leave out --ni"),
        usage("no NS nor degree", {"table", "--np", "3", "--ni", "1", "--nd", "0"},
              "give one of --ns and --degree")));

// Under --integral the CSV is numbers only below its header, one column a
// name, as numpy.loadtxt(delimiter=',', skiprows=1) reads it.
TEST(CommandLineCsv, UnderIntegralIsNumbersOnly) {
  // A negative and a fractional end are used, because these columns repeat the ends as typed: a
  // fraction such as 5/2 would not pass as a number for a reader of plain CSV.
  const Result result =
      run_with({"weights", "--format", "csv", "--integral", "-0.5", "2.5", "7", "3"});
  ASSERT_EQ(result.status, 0) << result.err;
  std::istringstream lines(result.out);
  std::string line;
  std::getline(lines, line);
  // The header sets how many fields every record must have: one more than its commas.
  const auto columns = std::count(line.begin(), line.end(), ',') + 1;
  int rows = 0;
  for (; std::getline(lines, line); ++rows) {
    std::istringstream fields(line);
    int count = 0;
    // getline gives no last field when a line ends in a comma, so an empty last column does not
    // show up as an empty field but as a count one too low, which the comparison with the header's
    // columns catches.
    for (std::string field; std::getline(fields, field, ','); ++count) {
      char* end = nullptr;
      std::strtod(field.c_str(), &end);
      // strtod must have used the whole field, as "1/3" would stop at the slash. The empty field
      // is excluded separately: there strtod converts nothing and leaves the end at the
      // terminating null, which would look like success.
      EXPECT_TRUE(!field.empty() && *end == '\0') << field << " in " << line;
    }
    EXPECT_EQ(count, columns) << line;
  }
  // One record for each of the 7 points. It also keeps the test from passing on a header with
  // nothing below it.
  EXPECT_EQ(rows, 7);
}

// What --help and --version write goes to standard output, with status 0.
TEST(CommandLineHelp, GoesToStandardOutputWithStatusZero) {
  // The version, the copyright and the licence, after a subcommand too.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--version"}, {"weights", "--version"}, {"filter", "--version"}}) {
    // Only the text before the licence's closing paragraph is compared. If that paragraph is
    // missing, find returns npos and substr takes the whole output.
    const Result version = run_with(arguments);
    EXPECT_EQ(version.out.substr(0, version.out.find("\nThis is free")),
              "talmo 1.2\nCopyright (C) 2026 the TALMO developers\n"
              "License MIT: <https://opensource.org/licenses/MIT>.")
        << arguments.front();
    EXPECT_EQ(version.status, 0);
  }
  for (const char* subcommand : {"weights", "table"}) {
    // The lone 5 is an incomplete request, which by itself is a usage error. --help has to win
    // over it.
    const Result help = run_with({subcommand, "5", "--help"});
    EXPECT_EQ(help.err, "") << subcommand;
    EXPECT_EQ(help.status, 0) << subcommand;
    // The subcommand's own help is meant, not the general one, so its usage line must name it.
    EXPECT_NE(help.out.find(std::string("Usage: talmo ") + subcommand), std::string::npos)
        << help.out;
    // The relation between NS and the degree has to be explained wherever both can be given.
    EXPECT_NE(help.out.find("NS = NP - 1 - degree"), std::string::npos) << help.out;
  }
  const Result help = run_with({"--help"});
  EXPECT_EQ(help.status, 0);
  // The line feed and two blanks before the name find the entry in the list of subcommands, not a
  // mention of the word in running text.
  for (const char* subcommand : {"weights", "table", "plot", "filter"})
    EXPECT_NE(help.out.find(std::string("\n  ") + subcommand + " "), std::string::npos) << help.out;
  // Every exit status of the program, the filter's and the dialogue's own among them.
  for (const char* status : {"0 every", "1 the output", "2 a usage", "3 one or more", "with 4",
                             "130"})
    EXPECT_NE(help.out.find(status), std::string::npos) << status << "\n" << help.out;
}

// The dialogue's row for weight i: i in 2 columns, a blank, the weight with 5
// decimals in 11 columns and no zero before the point; a magnitude below
// 0.000001 is .00000 whatever its sign, one too wide for its field asterisks.
std::string dialogue_row(int i, double weight) {
  // A weight too large for 63 characters is cut by snprintf, which makes no difference: what is
  // left is still wider than 11 and becomes asterisks.
  char field[64];
  // Replacing tiny values by 0.0 removes the sign that "%.5f" would keep, as in "-0.00000". A
  // magnitude from 0.000001 up keeps it: -0.000004 is shown as "-.00000".
  std::snprintf(field, sizeof field, "%.5f", std::fabs(weight) < 1e-6 ? 0.0 : weight);
  std::string digits = field;
  // Only a zero that is the whole integer part goes: "0.50000" becomes ".50000" and "-0.50000"
  // becomes "-.50000". In "10.50000" the first "0." is also at index 1, but a digit stands before
  // it, not a minus sign, so it stays.
  if (const std::size_t zero = digits.find("0."); zero == 0 || (zero == 1 && digits[0] == '-'))
    digits.erase(zero, 1);
  // 12345.67890 has 11 characters and just fits. With a minus sign it has 12 and is shown as
  // asterisks.
  if (digits.size() > 11) digits = std::string(11, '*');
  char row[64];
  // The row is 2 + 1 + 11 = 14 characters wide, the length by which rows_of recognises a row.
  std::snprintf(row, sizeof row, "%2d %11s", i, digits.c_str());
  return row;
}

// The rows of every table in a transcript of the dialogue (its header after
// the prompt, which nothing echoes).
std::vector<std::string> table_rows(const std::string& transcript) {
  // Goes through the transcript line by line and collects what lies between a header and the line
  // of the sum. A last line without a line feed, such as a prompt left waiting, is not looked at.
  std::vector<std::string> rows;
  bool in_table = false;
  std::size_t start = 0;
  for (std::size_t end; (end = transcript.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string line = transcript.substr(start, end - start);
    // The order of the three steps keeps both borders out of the result: the line of the sum ends
    // the table before it could be added, and the header starts it only after its own line has
    // passed.
    if (line.rfind("the sum", 0) == 0) in_table = false;
    if (in_table) rows.push_back(line);
    // Compared with the end of the line, because the prompt comes before the header on the same
    // line when the input is not echoed.
    const std::string header = " I        S(I)";
    if (line.size() >= header.size() &&
        line.compare(line.size() - header.size(), header.size(), header) == 0)
      in_table = true;
  }
  return rows;
}

// --faithful gives the doubles that the dialogue prints, where its digits
// are right and where they are not (NP 20 far from the points' middle).
TEST(CommandLineFaithful, GivesTheDoublesTheDialoguePrints) {
  // Every request keeps to what --faithful accepts: NP up to 20, ND below NP and whole NI. They
  // cover values, integrals (ND -1) and derivatives, with NI inside the points and far outside,
  // such as -300.
  const std::string requests =
      "5 3 0 2\n7 4 0 2\n3 -1 -1 0\n12 -300 -1 3\n15 8 1 4\n20 20 0 19\n20 30 0 19\n20 10 0 0\n"
      "20 1 2 5\n20 25 1 3\n";
  // The same lines go to the dialogue and to a batch, so the two outputs list the weights in the
  // same order and can be compared as one sequence.
  const Result dialogue = run_talmo(requests);
  const Result faithful = run_with({"weights", "--faithful", "--format", "csv"}, requests);
  ASSERT_EQ(faithful.status, 0) << faithful.err;

  std::vector<std::string> rows;
  std::size_t start = faithful.out.find('\n') + 1;  // after the header
  for (std::size_t end; (end = faithful.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string record = faithful.out.substr(start, end - start);
    int field = 0, i = 0;
    double weight = 0;
    // Walks the fields by their commas up to the weight, field 5. Under --faithful the two empty
    // fraction columns follow, as in "3,2,0,0,2,1,,", so a comma ends each field that is read
    // here.
    for (std::size_t at = 0, comma; field <= 5; at = comma + 1, ++field) {
      comma = record.find(',', at);
      if (field == 4) i = std::stoi(record.substr(at, comma - at));
      if (field == 5) weight = std::strtod(record.substr(at, comma - at).c_str(), nullptr);
    }
    // The CSV holds more digits than the dialogue shows, so each weight is put through the
    // dialogue's own rounding and layout before the comparison.
    rows.push_back(dialogue_row(i, weight));
  }
  EXPECT_EQ(rows, table_rows(dialogue.out));
  // The points of the ten requests, 142 in all. Without this, two empty lists would compare equal,
  // for instance after a change of the header that table_rows looks for.
  EXPECT_EQ(rows.size(), 5u + 7 + 3 + 12 + 15 + 20 * 5);
}

// The C header compiles as strict C and its numbers give the weights' sums
// in integer arithmetic: quadratic smoothing reproduces y = i^2 at NI 3, and
// a mean's weights add up to its divisor.
TEST(CommandLineCHeader, CompilesAndHoldsTheNumerators) {
  // The program is asked for its version only to see whether it can be run; without it the test is
  // skipped, not failed.
  if (std::system("cc --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no C compiler";
  // Two of the four lines cannot go into the header: one has numerators too large for 64 bits, and
  // one would define the same names twice. Both are reported and the other two are still written,
  // as for any batch with failed lines, hence status 3.
  const Result header =
      run_with({"weights", "--format", "c"}, "5 3 0 2\n20 30000 0 0\n5 21/2 -1 2\n5 3 0 2\n");
  EXPECT_EQ(
      header.err,
      "talmo: line 2: its numbers need more than 64 bits; --format json gives them whole\n"
      "talmo: line 4: the same request again: the header has talmo_np5_ni3_nd0_ns2 already\n");
  EXPECT_EQ(header.status, 3);
  const Result matrix =
      run_with({"table", "--np", "5", "--nd", "1", "--ns", "2", "--matrix", "--format", "c"});
  EXPECT_EQ(matrix.status, 0) << matrix.err;

  // Not const, because mkdtemp replaces the six X characters in place and the paths below are made
  // from the result.
  std::string base = (std::filesystem::temp_directory_path() / "talmo-c-XXXXXX").string();
  ASSERT_NE(::mkdtemp(base.data()), nullptr);
  // A void lambda, as ASSERT_TRUE needs a function that returns nothing. A failed assertion leaves
  // the lambda only, and the test goes on after it.
  const auto write = [](const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_TRUE(write_all(fd, text));
    ::close(fd);
  };
  write(base + "/weights.h", header.out);
  write(base + "/matrix.h", matrix.out);
  // The names show how a request becomes an identifier: 21/2 is written 21_2 and a minus sign m,
  // so ND -1 is ndm1. With y = 1, 4, 9, 16, 25 the smoothing sum is -3 + 48 + 153 + 192 - 75 =
  // 315, and 315/35 = 9 = 3^2. The last number printed is the array's length.
  write(base + "/weights.c",
        "#include <stdio.h>\n#include \"weights.h\"\n"
        "int main(void) {\n"
        "  long smoothed = 0, mean = 0;\n"
        "  for (int i = 0; i < 5; ++i) {\n"
        "    smoothed += talmo_np5_ni3_nd0_ns2[i] * (i + 1) * (i + 1);\n"
        "    mean += talmo_np5_ni21_2_ndm1_ns2[i];\n"
        "  }\n"
        "  printf(\"%ld/%d %ld/%d %zu\\n\", smoothed, talmo_np5_ni3_nd0_ns2_divisor, mean,\n"
        "         talmo_np5_ni21_2_ndm1_ns2_divisor, sizeof talmo_np5_ni3_nd0_ns2 / sizeof "
        "*talmo_np5_ni3_nd0_ns2);\n"
        "  return 0;\n}\n");
  // The first derivative of the quadratic fit at each NI, of y = 3i: 3.
  write(base + "/matrix.c",
        "#include <stdio.h>\n#include \"matrix.h\"\n"
        "int main(void) {\n"
        "  for (int k = 0; k < 5; ++k) {\n"
        "    long slope = 0;\n"
        "    for (int i = 0; i < 5; ++i) slope += talmo_np5_nd1_ns2[k][i] * 3 * (i + 1);\n"
        "    printf(\"%ld/%d \", slope, talmo_np5_nd1_ns2_divisor[k]);\n"
        "  }\n"
        "  return 0;\n}\n");
  // Strict C99 with every warning an error, so a header that relies on an extension or draws a
  // warning fails the build.
  const std::string cc = "cc -std=c99 -Wall -Wextra -Wpedantic -Werror -o ";
  for (const char* program : {"weights", "matrix"}) {
    const std::string build = cc + base + "/" + program + " " + base + "/" + program + ".c";
    // The programs are run next, so a failed build ends the test here with the command that
    // failed.
    ASSERT_EQ(std::system(build.c_str()), 0) << build;
  }
  const auto output_of = [&](const char* program) {
    FILE* pipe = ::popen((base + "/" + program).c_str(), "r");
    // Reads to the end of the output before pclose, which closes the reading end and then waits.
    // Closing first could cut off a program that is still writing.
    const std::string out = read_all(::fileno(pipe));
    ::pclose(pipe);
    return out;
  };
  EXPECT_EQ(output_of("weights"), "315/35 420/420 5\n");
  // Each row of the matrix has its own divisor. The middle one is (-2, -1, 0, 1, 2)/10, which
  // gives 3 * (-2 - 2 + 0 + 4 + 10) = 30, and the four others have 70. All the quotients are 3,
  // the slope of the data.
  EXPECT_EQ(output_of("matrix"), "210/70 210/70 30/10 210/70 210/70 ");
  std::filesystem::remove_all(base);
}

// The options that a --help lists, as "--name".
std::vector<std::string> options_in_help(const std::vector<std::string>& help) {
  // Takes the first word of each line that is indented by two blanks and starts with a dash. It
  // depends on the layout of the help text: options indented otherwise would drop out of the
  // manual and completion tests unnoticed.
  std::vector<std::string> options;
  const std::string out = run_with(help).out;
  for (std::size_t at = 0; (at = out.find("\n  -", at)) != std::string::npos; ++at) {
    // The match begins at the line feed, so the option's dash is three characters on, after the
    // two blanks.
    const std::string option = out.substr(at + 3, out.find(' ', at + 3) - (at + 3));
    // For an option without a short form rfind gives npos, and npos + 1 is 0, so the whole word is
    // kept.
    options.push_back(option.substr(option.rfind(',') + 1));  // -h,--help
  }
  return options;
}

// The manual page and the completion are checked against exactly these helps, so a new subcommand
// is covered only once it is listed here. The entry with a single argument is talmo itself, which
// the completion test tells apart by its size.
const std::vector<std::string> EVERY_HELP[] = {
    {"--help"}, {"weights", "--help"}, {"table", "--help"}, {"plot", "--help"}, {"filter", "--help"},
    {"choose", "--help"}};

// Reads from the source tree whose path the build supplies as a string literal, so an installed
// copy of the page or script plays no part.
std::string source_file(const std::string& path) {
  const int fd = ::open((std::string(TALMO_SOURCE_DIR) + "/" + path).c_str(), O_RDONLY | O_CLOEXEC);
  const std::string text = read_all(fd);
  ::close(fd);
  return text;
}

// The manual page renders without a warning and names every option that
// some --help lists.
TEST(ManualPage, RendersCleanlyAndCoversEveryOption) {
  const std::string page = std::string(TALMO_SOURCE_DIR) + "/doc/talmo.1";
  // -z formats without writing a page and -ww turns on all warnings. popen reads standard output
  // only, so the warnings have to be redirected to it.
  FILE* groff = ::popen(("groff -man -ww -z " + page + " 2>&1").c_str(), "r");
  ASSERT_NE(groff, nullptr);
  const std::string warnings = read_all(::fileno(groff));
  // If groff is not installed, the shell ends with a nonzero status and its complaint is in the
  // text already read, which the message then shows.
  ASSERT_EQ(::pclose(groff), 0) << "groff is missing or failed: " << warnings;
  EXPECT_EQ(warnings, "");

  const std::string text = source_file("doc/talmo.1");
  for (const std::vector<std::string>& help : EVERY_HELP) {
    for (const std::string& option : options_in_help(help)) {
      std::string in_groff;
      // A manual page writes a literal hyphen as "\-", so "--np" has to be looked for as "\-\-np".
      for (const char c : option) in_groff += c == '-' ? "\\-" : std::string(1, c);
      EXPECT_NE(text.find(in_groff), std::string::npos) << option << " of " << help.front();
    }
  }
}

// The bash completion offers every option of the subcommand that takes it.
TEST(Completion, OffersEveryOptionOfEachSubcommand) {
  const std::string script = source_file("completion/talmo.bash");
  for (const std::vector<std::string>& help : EVERY_HELP) {
    // The script's case for no subcommand yet is the pattern of two quotation marks.
    const std::string subcommand = help.size() > 1 ? help.front() : "\"\"";
    // This is the literal start of a case in the script, four blanks of indentation included.
    // Indenting the script differently or renaming its variable makes the search fail, even if the
    // completion still works.
    const std::string list = "    " + subcommand + ") options='";
    const std::size_t from = script.find(list);
    // An assertion that ends the test, because the position is used as an offset in the next
    // lines.
    ASSERT_NE(from, std::string::npos) << subcommand;
    const std::size_t first = from + list.size();
    // Blank around every option, the first and last too, and a line end as a blank.
    std::string offered(1, ' ');
    // The list runs up to the closing single quote, so it may span several lines.
    offered += script.substr(first, script.find('\'', first) - first);
    offered += ' ';
    for (char& c : offered) c = c == '\n' ? ' ' : c;
    for (const std::string& option : options_in_help(help)) {
      // Searching with a blank on both sides demands the whole word: an option that merely begins
      // another one in the list does not count as offered.
      EXPECT_NE(offered.find(" " + option + " "), std::string::npos) << option << " of " << subcommand;
    }
  }
}

// A program at the other end of two pipes gets each answer before it sends
// the next request.
TEST(CommandLineBatch, AnswersEachLineBeforeItWaitsForTheNext) {
  // Standard input stays open between the two requests, so a program that waited for the end of
  // its input, or kept answers in a buffer until then, would leave the first hear without its row.
  Conversation talmo({"weights", "--format", "csv"});
  ASSERT_TRUE(talmo.say("2 1 0 1\n"));
  // Waits for the last row of the answer, which shows that the whole answer has come out and not
  // just its beginning.
  EXPECT_TRUE(talmo.hear("2,1,0,1,2,0.5,1,2\n")) << talmo.got;
  ASSERT_TRUE(talmo.say("2 1 1 0\n"));
  EXPECT_TRUE(talmo.hear("2,1,1,0,2,1,1,1\n")) << talmo.got;
  const Result result = talmo.finish();
  EXPECT_EQ(result.status, 0);
  // The complete output is compared once more after the end: the header appears a single time, and
  // nothing is repeated or lost between the two answers.
  EXPECT_EQ(
      result.out,
      CSV_HEADER + "2,1,0,1,1,0.5,1,2\n2,1,0,1,2,0.5,1,2\n2,1,1,0,1,-1,-1,1\n2,1,1,0,2,1,1,1\n");
}

// A batch's answers and messages in one pipe, on that many threads (null:
// TALMO_THREADS as it is).
Result batch_on_threads(const char* threads, const std::vector<std::string>& arguments,
                        const std::string& input) {
  // Set in the test's own environment, which the child inherits, and removed again after the run
  // so that it does not reach later tests.
  if (threads != nullptr) ::setenv("TALMO_THREADS", threads, 1);
  // Close-on-exec keeps the pipe's original descriptors out of the child. A stray copy of the
  // writing end would hold the pipe open.
  int both[2];
  EXPECT_EQ(::pipe2(both, O_CLOEXEC), 0);
  // The whole input is there before the child starts, so the test need not feed the child while it
  // reads the answers. Doing both over pipes could leave each side waiting for the other.
  const int in = file_holding(input);
  // One descriptor serves as standard output and standard error, so the order in which the program
  // writes answers and messages is kept in the text read.
  const pid_t pid = spawn(in, both[1], both[1], arguments);
  ::close(in);
  ::close(both[1]);
  Result result;
  // Ends only when no writing end is left open, which is why the parent's own copy is closed
  // first.
  result.out = read_all(both[0]);
  ::close(both[0]);
  // Waits after the reading, not before it: a child with more output than the pipe holds cannot
  // exit until someone reads. Messages are part of out here, and err stays empty.
  reap(pid, result);
  if (threads != nullptr) ::unsetenv("TALMO_THREADS");
  return result;
}

// Where answers and messages go to one terminal or file, each message comes
// after the answers before it.
TEST(CommandLineBatch, AMessageFollowsTheAnswersBeforeIt) {
  // The bad line stands between two good ones, so a message written early or an answer held back
  // would change the order.
  const Result result =
      batch_on_threads(nullptr, {"weights", "--format", "csv"}, "2 1 0 1\n2 1 0 2\n2 2 0 0\n");
  EXPECT_EQ(result.out, CSV_HEADER +
                            "2,1,0,1,1,0.5,1,2\n2,1,0,1,2,0.5,1,2\n"
                            "talmo: line 2: NS must be from 0 to NP - 1 = 1, not 2\n"
                            "2,2,0,0,1,0,0,1\n2,2,0,0,2,1,1,1\n");
  EXPECT_EQ(result.status, 3);
}

// On any number of threads a batch gives the bytes that one thread gives,
// its messages in their places among the answers: good requests of every
// kind among lines that fail as they are read (a value missing, a line
// longer than 1 MiB), requests the engine refuses, comments and blank
// lines, the last line without its line feed, in every format.
TEST(CommandLineBatch, AnyNumberOfThreadsAnswersAsOne) {
  std::string input = "# NP NI ND NS\n";
  for (int i = 0; i < 700; ++i) {
    // NP runs from 2 to 20, NI from -100 to 100, ND from -1 to NP - 1 and NS from 0 to NP - 1.
    // That keeps the ordinary lines within what --faithful accepts, so they are answered there
    // too.
    const int np = 2 + i % 19;
    switch (i % 41) {
      case 5: input += "3 2 0\n"; break;
      case 11: input += "5 3 0 9\n"; break;
      case 17: input += "\n   \n# a comment\n"; break;
      // Answered by the exact engine but beyond the 20 points that --faithful allows, so the
      // failing lines differ between the invocations.
      case 23: input += "101 51 0 60\n"; break;
      case 29: input += std::to_string(np) + " 1/0 0 1\n"; break;
      default:
        input += std::to_string(np) + " " + std::to_string(i * 37 % 201 - 100) + " " +
                 std::to_string(i % (np + 1) - 1) + " " + std::to_string(i % np) + "\n";
    }
    // Twice the 1 MiB limit and a few bytes more, placed in the middle so that ordinary lines must
    // still be answered on both sides of it.
    if (i == 350) input += std::string((1 << 21) + 5, '7') + "\n";
  }
  input += "5 3 0 2";
  const std::vector<std::vector<std::string>> invocations = {
      {"weights"}, {"weights", "--exact"}, {"weights", "--format", "csv"},
      {"weights", "--format", "json"}, {"weights", "--format", "c"}, {"weights", "--faithful"}};
  for (const std::vector<std::string>& arguments : invocations) {
    // The run on one thread is the reference, so nothing is assumed here about the text of most
    // answers. In the C format this also covers repeated requests: which one is the first, and so
    // gets into the header, must not depend on the threads.
    const Result one = batch_on_threads("1", arguments, input);
    // Every format has lines that fail, so success would mean that they were passed over.
    EXPECT_EQ(one.status, 3) << arguments.back();
    EXPECT_NE(one.out.find(": the line is longer than 1 MiB: no request is that long\n"), std::string::npos)
        << arguments.back();
    for (const char* threads : {"2", "3", "16"}) {
      const Result many = batch_on_threads(threads, arguments, input);
      EXPECT_EQ(many.out, one.out) << arguments.back() << " on " << threads << " threads";
      EXPECT_EQ(many.status, one.status) << arguments.back() << " on " << threads << " threads";
    }
  }
}

// Whatever TALMO_THREADS holds, a batch gives one thread's answers: a count
// beyond the most threads is taken as that most, one not a whole number above
// 0 as the CPUs' count.
TEST(CommandLineBatch, AnyValueOfTalmoThreadsAnswersAsOne) {
  // The third line lacks its NS, so a message has to keep its place among the answers here too.
  const std::string input = "5 3 0 2\n7 2 1 3\n3 2 0\n";
  const Result one = batch_on_threads("1", {"weights"}, input);
  EXPECT_EQ(one.status, 3);
  // The second value does not fit into 64 bits, and the last one is a variable that is set but
  // empty.
  for (const char* threads : {"100000", "99999999999999999999", "1025", "0", "-3", "many", "4x", ""}) {
    const Result any = batch_on_threads(threads, {"weights"}, input);
    EXPECT_EQ(any.out, one.out) << threads;
    EXPECT_EQ(any.status, one.status) << threads;
  }
}

TEST(CommandLineBatch, AnInputThatCannotBeReadFailsTheBatch) {
  // A directory can be opened for reading, but reading from it fails with "Is a directory". That
  // gives an input error without depending on file permissions, which would not stop a test run by
  // root.
  const Result result = run_on(::open("/", O_RDONLY | O_CLOEXEC), -1, {}, true, nullptr,
                               {"weights", "--format", "csv"});
  // The header is expected even though no request could be read, as for an empty batch.
  EXPECT_EQ(result.out, CSV_HEADER);
  EXPECT_EQ(result.err, "talmo: cannot read the input: Is a directory\n");
  EXPECT_EQ(result.status, 3);
}

// The answers of a dialogue's transcript, one a request: what follows each
// prompt up to the next.
std::vector<std::string> answers(const std::string& transcript) {
  // A transcript has one prompt more than it has requests, and the last one is followed by the end
  // of the dialogue, not by an answer. So text counts only when another prompt comes after it. A
  // transcript without any prompt gives an empty list.
  const std::string prompt = "enter NP,NI,ND,NS ";
  std::vector<std::string> answers;
  std::size_t start = transcript.find(prompt);
  for (std::size_t next;
       (next = transcript.find(prompt, start + prompt.size())) != std::string::npos; start = next)
    answers.push_back(transcript.substr(start + prompt.size(), next - start - prompt.size()));
  return answers;
}

// Lines that begin as a row of the table does: the weight's number in 2 columns.
std::string rows_of(const std::string& answer) {
  std::string rows;
  std::size_t start = 0;
  for (std::size_t end; (end = answer.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = answer.substr(start, end - start);
    // The table's header is 14 characters long as well, but has an "I" where a row has the last
    // digit of its number. The cast is needed because isdigit is undefined for negative values,
    // which a plain char can hold.
    if (line.size() == 14 && std::isdigit(static_cast<unsigned char>(line[1])) && line[2] == ' ')
      rows += line + '\n';
  }
  return rows;
}

// talmo --exact shows the dialogue's screens with the exact weights. Where the
// faithful digits are right, the two agree to the byte: every value and
// integral of up to ten points inside them; for a derivative the rows, as
// the faithful sum and length of its weights are residues of rounding where
// the truth is 0 (3 1 1 2: -8.32667E-17 and 4.80741E-17).
TEST(CommandLineExactDialogue, AgreesWithTheFaithfulOneWhereItsDigitsAreRight) {
  // Requests with ND -1 or 0 go into one batch, to be compared to the byte, and those with ND from
  // 1 up into the other, where only the rows are compared.
  std::string values, derivatives;
  for (int np = 2; np <= 10; ++np)
    for (int ni = 1; ni <= np; ++ni)
      for (int nd = -1; nd < np; ++nd)
        for (int ns = 0; ns < np; ++ns) {
          char request[32];
          std::snprintf(request, sizeof request, "%d %d %d %d\n", np, ni, nd, ns);
          (nd <= 0 ? values : derivatives) += request;
        }
  const Result faithful = run_talmo(values);
  const Result exact = run_with({"--exact"}, values);
  EXPECT_EQ(exact.out, faithful.out);
  EXPECT_EQ(exact.status, 0);
  // The sum over NP from 2 to 10 of NP values of NI, 2 of ND and NP of NS: 2 * (4 + 9 + ... + 100)
  // = 768. It shows that the equal transcripts hold an answer for every request.
  EXPECT_EQ(answers(exact.out).size(), 768u);

  const std::vector<std::string> faithful_answers = answers(run_talmo(derivatives).out);
  const std::vector<std::string> exact_answers = answers(run_with({"--exact"}, derivatives).out);
  // Must hold before the loop, which uses one index for both lists.
  ASSERT_EQ(exact_answers.size(), faithful_answers.size());
  for (std::size_t k = 0; k < exact_answers.size(); ++k)
    EXPECT_EQ(rows_of(exact_answers[k]), rows_of(faithful_answers[k])) << exact_answers[k];
  // For 3 1 1 2 the degree is 3 - 1 - 2 = 0, and the derivative of a constant fit has only zero
  // weights, so the exact sum and length are exactly 0.
  const std::string exact_closing =
      "the sum of the vector components=  .00000\nthe magnitude of the vector=  .00000\n";
  EXPECT_NE(answers(run_with({"--exact"}, "3 1 1 2\n").out).front().find(exact_closing),
            std::string::npos);
}

// Where the faithful digits are wrong, the exact ones are not: a plain mean
// of 20 points is 1/20 for each, .05000 and not .03045.
TEST(CommandLineExactDialogue, GivesTheRightDigitsWhereTheFaithfulAreWrong) {
  // NS 19 leaves degree 20 - 1 - 19 = 0, the plain mean, whose weights are the same at every NI.
  const Result exact = run_with({"--exact"}, "20 20 0 19\n");
  std::string table = " I        S(I)\n";
  for (int i = 1; i <= 20; ++i) {
    char row[32];
    // The six blanks and ".05000" fill the 11-column weight and the blank before it.
    std::snprintf(row, sizeof row, "%2d      .05000\n", i);
    table += row;
  }
  // The length is sqrt(20 * 1/400) = sqrt(0.05) = .22361.
  table += "the sum of the vector components=  1.0000\nthe magnitude of the vector=  .22361\n";
  // The whole transcript is compared. The request is not echoed, so the table's header follows
  // directly on the prompt.
  EXPECT_EQ(exact.out, BANNER + HELP + PROMPT + table + PROMPT + STOP);
  EXPECT_EQ(exact.status, 0);
}

TEST(CommandLineOutput, ThatCannotBeWrittenEndsWithStatusOne) {
  // 2000 answers of 20 rows each, so the failure also comes while there is still much to compute
  // and write, not just with a single short answer.
  const std::string batch = repeated("20 10 1 3\n", 2000);
  for (const std::string& input : {std::string(), batch}) {
    // The empty input stands for the request given as arguments, the other for the batch from
    // standard input.
    expect_refused_output(input.empty() ? std::vector<std::string>{"weights", "5", "3", "0", "2"}
                                        : std::vector<std::string>{"weights"},
                          input);
  }
  // Every write to /dev/full fails as on a full disk. Help text takes its own way out of the
  // program, so it is tried separately and must not end with its usual status 0.
  const Result help = run_into(::open("/dev/full", O_WRONLY | O_CLOEXEC), {"--help"}, "");
  EXPECT_EQ(help.status, 1);
}

}  // namespace
}  // namespace talmo::e2e
