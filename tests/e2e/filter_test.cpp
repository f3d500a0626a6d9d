// talmo filter as a user runs it: invocations with their exact output,
// messages and exit status; output that cannot be written; a hundred
// million samples through a pipe in constant memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/invocation.h"
#include "filter/edge_modes.h"
#include "support/program.h"

namespace talmo::e2e {
namespace {

using namespace support;

// Has no state of its own: each parameter is one Invocation, which carries its label, arguments,
// standard input, expected output, expected messages and exit status. The tables instantiated
// under Invocations, Uneven and Overflow all run through the one test body below, so a new case is
// a new row and needs no new code.
class Filter : public testing::TestWithParam<Invocation> {};

// The arguments after "filter".
TEST_P(Filter, GivesItsOutputMessagesAndStatus) {
  // A copy, because the parameter that gtest hands out is const and the next step changes the
  // argument list.
  Invocation call = GetParam();
  // The subcommand goes in front of the row's own arguments, so a row that also spelled out
  // "filter" would pass it twice.
  call.arguments.insert(call.arguments.begin(), "filter");
  expect_invocation(call);
}

// x = 0, 0.5, ..., 4.5 and x^2 beside it.
const std::string SQUARES =
    "x y\n0 0\n0.5 0.25\n1 1\n1.5 2.25\n2 4\n2.5 6.25\n3 9\n3.5 12.25\n4 16\n4.5 20.25\n";

// The lines of from..to, or of one value count times.
std::string lines(int from, int to) {
  // Both ends are included: lines(1, 3) gives "1\n2\n3\n". When from lies above to, the loop does
  // not run and the text is empty.
  std::string text;
  for (int i = from; i <= to; ++i) text += std::to_string(i) + "\n";
  return text;
}
// A string literal as the first argument selects this overload, since it converts to a std::string
// but not to an int. The value is copied as text, so lines("1e308", 3) keeps that spelling, where
// std::to_string would write out all the digits.
std::string lines(const std::string& value, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += value + "\n";
  return text;
}

// Builds a row for a request that is refused: nothing on standard output, the message in the frame
// that usage_error puts around it, and status 2. Three good samples stand on the input, so the
// refusal can come only from the arguments.
Invocation usage(const char* what, std::vector<std::string> arguments, const std::string& message) {
  // The order is that of Invocation's fields: label, arguments, input, expected output, expected
  // messages, status. The arguments were taken by value, so they can be moved on into the row.
  return {what, std::move(arguments), "1\n2\n3\n", "", usage_error("talmo filter", message), 2};
}

// The numbers follow by hand. A window of two averages a sample with the next, so 1, 2, 4 give
// 1.5, 3 and, from the last whole window again, 3. The integral of x^2 is x^3/3: 0.125/3 =
// 0.0416666666667 at 0.5. NS stands for a degree of NP - 1 - NS, hence degree 2000 for NP 2001 and
// NS 0. Status 2 is a refused request, 3 an input that is absent, short or malformed, 4 a
// completed output with values that are not finite. Outputs decided before an input error are
// still expected.
INSTANTIATE_TEST_SUITE_P(
    Invocations, Filter,
    testing::Values(
        Invocation{"a quadratic smoothed by a quadratic is itself, edges too",
                   {"--np", "5", "--degree", "2", "--digits", "12"},
                   SQUARES,
                   SQUARES,
                   "",
                   0},
        Invocation{
            "its derivative with the spacing",
            {"--np", "5", "--degree", "2", "--nd", "1", "--spacing", "0.5", "--digits", "12"},
            SQUARES,
            "x y\n0 0\n0.5 1\n1 2\n1.5 3\n2 4\n2.5 5\n3 6\n3.5 7\n4 8\n4.5 9\n",
            "",
            0},
        Invocation{"its integral from the first sample",
                   {"--np", "4", "--ns", "1", "--nd", "-1", "--spacing", "1/2", "--digits", "12"},
                   SQUARES,
                   "x y\n0 0\n0.5 0.0416666666667\n1 0.333333333333\n1.5 1.125\n2 2.66666666667\n"
                   "2.5 5.20833333333\n3 9\n3.5 14.2916666667\n4 21.3333333333\n4.5 30.375\n",
                   "",
                   0},
        Invocation{"the full digits of a mean of three",
                   {"--np", "3", "--degree", "0", "--edges", "nearest"},
                   "0\n0\n1\n",
                   "0\n0.3333333333333333\n0.6666666666666666\n",
                   "",
                   0},
        Invocation{"a column of CSV, the others as they are",
                   {"--np", "2", "--degree", "0", "--column", "2", "-"},
                   "time,volts,note\n00:01,1,start\n00:02,2,\n00:03,4,end\n",
                   "time,volts,note\n00:01,1.5,start\n00:02,3,\n00:03,3,end\n",
                   "",
                   0},
        Invocation{"a list of columns with a range, filtered in one pass under a two-line header",
                   {"--np", "2", "--degree", "0", "--column", "4,2-3"},
                   "# spectra\nnm a b c\n- AU AU AU\n400 1 2 4\n401 2 4 8\n402 4 8 16\n",
                   "# spectra\nnm a b c\n- AU AU AU\n400 1.5 3 6\n401 3 6 12\n402 3 6 12\n",
                   "",
                   0},
        Invocation{"every column of numbers, a column of names left as it is",
                   {"--np", "2", "--degree", "0", "--column", "all"},
                   "name,x,y\na,1,2\nb,2,4\nc,4,8\n",
                   "name,x,y\na,1.5,3\nb,3,6\nc,3,6\n",
                   "",
                   0},
        Invocation{"a line short of a listed column",
                   {"--np", "2", "--degree", "0", "--column", "1,3"},
                   "1 2 3\n4 5 6\n7 8\n",
                   "2.5 2 4.5\n",
                   "talmo: line 3, column 3: the line has 2 columns, line 1 has 3\n",
                   3},
        Invocation{"comment lines of the characters given, copied",
                   {"--np", "2", "--degree", "0", "--comments", "%"},
                   "% from the logger\nt\n1\n% a gap\n2\n4\n",
                   "% from the logger\nt\n1.5\n% a gap\n3\n3\n",
                   "",
                   0},
        Invocation{"the header before an error in the first window",
                   {"--np", "5", "--degree", "2"},
                   "# volts\nv\n1\n2\nx\n",
                   "# volts\nv\n",
                   "talmo: line 5, column 1: \"x\" is not a number\n",
                   3},
        Invocation{"constant edges with their value",
                   {"--np", "3", "--degree", "0", "--edges", "constant", "--cval", "3"},
                   "0\n3\n6\n",
                   "2\n3\n4\n",
                   "",
                   0},
        Invocation{"a line with a column too many",
                   {"--np", "2", "--degree", "0"},
                   "1\n2\n4\n8\n1,5\n",
                   "1.5\n3\n6\n",
                   "talmo: line 5, column 2: the line has 2 columns, line 1 has 1\n",
                   3},
        Invocation{"fewer samples than the window",
                   {"--np", "5", "--degree", "2"},
                   "1\n2\n",
                   "",
                   "talmo: line 2: the input ends after 2 samples, fewer than NP = 5\n",
                   3},
        Invocation{"NaN in the data",
                   {"--np", "2", "--degree", "0"},
                   "1\n3\nnan\n5\n7\n",
                   "2\nnan\nnan\n6\n6\n",
                   "talmo: line 3, column 1: the sample is not a finite number, nor is any output "
                   "whose window holds it\n",
                   4},
        Invocation{"a file that is not there",
                   {"--np", "2", "--degree", "0", "no-such-file"},
                   "",
                   "",
                   "talmo: cannot open no-such-file: No such file or directory\n",
                   3},
        Invocation{"after --, a file's name that looks like an option",
                   {"--np", "2", "--degree", "0", "--", "--edges"},
                   "",
                   "",
                   "talmo: cannot open --edges: No such file or directory\n",
                   3},
        // Sums a double sum gets wrong: edge rows of norm 6e27, the largest
        // double, and weights beyond the doubles' range.
        Invocation{"the slope of a line at every sample, through edge rows of degree 100",
                   {"--np", "101", "--degree", "100", "--nd", "1", "--digits", "12"},
                   lines(1, 300),
                   lines("1", 300),
                   "",
                   0},
        Invocation{"a line smoothed by a window of degree 50 is itself",
                   {"--np", "51", "--degree", "50", "--digits", "12"},
                   lines(1, 300),
                   lines(1, 300),
                   "",
                   0},
        Invocation{"the largest double smoothed stays finite",
                   {"--np", "5", "--degree", "2", "--digits", "6"},
                   lines("1.7976931348623157e308", 12),
                   lines("1.79769e+308", 12),
                   "",
                   0},
        Invocation{"the fourth difference of a constant 1e308 is 0",
                   {"--np", "5", "--degree", "4", "--nd", "4"},
                   lines("1e308", 5),
                   lines("0", 5),
                   "",
                   0},
        Invocation{"the second derivative of a line at a spacing of 1e-200 is 0",
                   {"--np", "5", "--degree", "2", "--nd", "2", "--spacing", "1e-200"},
                   lines(1, 20),
                   lines("0", 20),
                   "",
                   0},
        Invocation{"a design whose weights would cost too much, refused before they start",
                   {"--np", "1001", "--degree", "900", "--nd", "1"},
                   lines(1, 3),
                   "",
                   "talmo: NP 1001 with degree 900 needs 501 rows of weights, about 228 s of exact "
                   "arithmetic on one core, more than the 10 s a filter may take: a lower degree, "
                   "or edges other than fit, take less\n",
                   2},
        usage("no window", {"--degree", "2"}, "--np is missing: the number of samples in a window"),
        usage("a window too small", {"--np", "1", "--degree", "0"},
              "NP must be from 2 to 10001, not 1"),
        usage("a window too large", {"--np", "10002", "--degree", "2"},
              "NP must be from 2 to 10001, not 10002"),
        usage("a degree beyond the work of a request", {"--np", "10001", "--degree", "266"},
              "the degree must be from 0 to 265 at NP = 10001, not 266: a higher one takes more "
              "work than a request may take"),
        usage("a degree beyond the work of a request, by NS", {"--np", "2001", "--ns", "0"},
              "the degree must be from 0 to 673 at NP = 2001, not 2000: a higher one takes more "
              "work than a request may take"),
        Invocation{"a window of 2001 samples with fitted edges", {"--np", "2001", "--degree", "2"},
                   lines("0", 2100), lines("0", 2100), "", 0},
        usage("no degree", {"--np", "5"}, "give one of --degree and --ns"),
        usage("the degree and NS", {"--np", "5", "--degree", "2", "--ns", "2"},
              "give one of --degree and --ns"),
        usage("a chosen window with NS", {"--np", "auto", "--ns", "2"},
              "--np auto takes --degree, not --ns"),
        usage("a chosen degree with NS", {"--np", "5", "--degree", "auto", "--ns", "2"},
              "--degree auto takes no --ns"),
        usage("a degree too high", {"--np", "5", "--degree", "5"},
              "the degree must be from 0 to NP - 1 = 4, not 5"),
        usage("NS too high", {"--np", "5", "--ns", "7"}, "NS must be from 0 to NP - 1 = 4, not 7"),
        usage("ND below -1", {"--np", "5", "--ns", "2", "--nd", "-2"},
              "ND must be from -1 to 1000, not -2"),
        usage("a spacing of 0", {"--np", "5", "--ns", "2", "--spacing", "0"},
              "--spacing must be greater than 0, not 0"),
        usage("a column 0", {"--np", "5", "--ns", "2", "--column", "0"},
              "--column must be a whole number from 1 on, not 0"),
        usage("an empty item in the columns", {"--np", "5", "--ns", "2", "--column", "2,,3"},
              "--column has an empty item in 2,,3: give columns such as 2,4-7 separated by "
              "single commas"),
        usage("a range of columns downwards", {"--np", "5", "--ns", "2", "--column", "7-4"},
              "--column's range 7-4 runs downwards: write it 4-7"),
        usage("a range of columns without its end", {"--np", "5", "--ns", "2", "--column", "4-"},
              "--column's range 4- needs both its ends, as in 4-7"),
        usage("a column 0 in a range", {"--np", "5", "--ns", "2", "--column", "0-2"},
              "--column must be a whole number from 1 on, not 0"),
        usage("a column listed twice", {"--np", "5", "--ns", "2", "--column", "2,1-3"},
              "--column lists column 2 twice"),
        usage("all among other columns", {"--np", "5", "--ns", "2", "--column", "1,all"},
              "--column all stands alone: it takes every column of numbers"),
        usage("a column beyond any line", {"--np", "5", "--ns", "2", "--column", "1-2000000"},
              "--column 2000000 lies beyond the 1048577 fields a line holds at most"),
        usage("a range's end too large for any number",
              {"--np", "3", "--degree", "1", "--column", "1-99999999999999999999"},
              "--column 99999999999999999999 lies beyond the 1048577 fields a line holds at most"),
        usage("a chosen window for several columns",
              {"--np", "auto", "--degree", "1", "--column", "1,2"},
              "--np auto and --degree auto choose for one column: give one --column K"),
        usage("too many digits", {"--np", "5", "--ns", "2", "--digits", "18"},
              "--digits must be a whole number from 1 to 17, not 18"),
        usage("two files", {"--np", "5", "--ns", "2", "a", "b"},
              "talmo filter takes no b: every value follows its option")));

// SQUARES with two samples missing.
const std::string GAPPY_SQUARES =
    "x y\n0 0\n0.5 0.25\n1 nan\n1.5 2.25\n2 4\n2.5 nan\n3 9\n3.5 12.25\n4 16\n4.5 20.25\n";

// The same through the fits of their windows, to 12 digits: the fit of the
// first window, at the quadratic's zero, within a rounding of 0.
std::string fitted(std::string squares) {
  // Swaps the five characters of the row "0 0" with its line feeds, changing the by-value copy and
  // not the shared constant. The row must be there: without it find gives npos and replace throws
  // std::out_of_range. Both tables of squares have it right after their header. The new value is
  // 2^-53 to 12 digits, so this expectation depends on the order of the rounding steps in the fit.
  return squares.replace(squares.find("\n0 0\n"), 5, "\n0 -1.11022302463e-16\n");
}

// Gaps left out of the fits, the standard errors beside the outputs in each
// kind of line, outputs with too few samples, and what the uneven options refuse.
INSTANTIATE_TEST_SUITE_P(
    Uneven, Filter,
    testing::Values(
        // The cost of an output's fit, np (degree + 1)^2, on each side of its
        // budget: refused before a sample is read.
        Invocation{"np 1001 with degree 98 within the cost of an output",
                   {"--x", "1", "--np", "1001", "--degree", "98"},
                   "0 1\n1 2\n",
                   "",
                   "talmo: line 2: the input ends after 2 samples, fewer than NP = 1001\n",
                   3},
        usage("np 1001 with degree 99 beyond the cost of an output",
              {"--x", "1", "--np", "1001", "--degree", "99"},
              "np 1001 with degree 99 needs about 10010000 operations an output, more than the "
              "10000000 an output may take: a lower degree, or a narrower window, takes less"),
        usage("np 1001 with degree 900 of --missing omit beyond it",
              {"--missing", "omit", "--np", "1001", "--degree", "900"},
              "np 1001 with degree 900 needs about 812612801 operations an output, more than the "
              "10000000 an output may take: a lower degree, or a narrower window, takes less"),
        Invocation{"a span with degree 30 within the cost of an output",
                   {"--x", "1", "--span", "5", "--degree", "30"},
                   "0 1\n1 2\n",
                   "0 nan\n1 nan\n",
                   "talmo: line 1: fewer than 31 present samples in the output's window: it is nan, "
                   "as is 1 more\n",
                   4},
        usage("a span with degree 31 beyond it", {"--x", "1", "--span", "5", "--degree", "31"},
              "a span of up to 10000 samples with degree 31 needs about 10240000 operations an "
              "output, more than the 10000000 an output may take: a lower degree, or a narrower "
              "window, takes less"),
        Invocation{"a quadratic's gaps filled by its fit",
                   {"--missing", "omit", "--np", "5", "--degree", "2", "--digits", "12"},
                   GAPPY_SQUARES,
                   fitted(SQUARES),
                   "",
                   0},
        Invocation{"its gaps kept",
                   {"--keep-gaps", "--np", "5", "--degree", "2", "--digits", "12"},
                   GAPPY_SQUARES,
                   fitted(GAPPY_SQUARES),
                   "",
                   0},
        Invocation{"means of three, their standard errors after them, named under the header",
                   {"--np", "3", "--degree", "0", "--errors", "--digits", "4"},
                   "a b\n1 0\n2 1\n3 0\n4 1\n",
                   "a b b_err\n1 0.3333 0.3333\n2 0.3333 0.3333\n3 0.6667 0.3333\n4 0.6667 0.3333\n",
                   "",
                   0},
        Invocation{"a standard error after a first column, with its comma",
                   {"--np", "3", "--degree", "0", "--errors", "--digits", "4", "--column", "1"},
                   "t,v\n1,0\n2,1\n3,0\n",
                   "t,t_err,v\n2,0.5774,0\n2,0.5774,1\n2,0.5774,0\n",
                   "",
                   0},
        Invocation{"a standard error after a last column, with the separator before it",
                   {"--np", "3", "--degree", "0", "--errors", "--digits", "4"},
                   "1, 0\n2\t1\n3 ,0\n",
                   "1, 0.3333, 0.3333\n2\t0.3333\t0.3333\n3 ,0.3333 ,0.3333\n",
                   "",
                   0},
        Invocation{"a standard error beside a lone field, after a blank",
                   {"--np", "3", "--degree", "0", "--errors", "--digits", "4"},
                   "0\n1\n0\n",
                   "0.3333 0.3333\n0.3333 0.3333\n0.3333 0.3333\n",
                   "",
                   0},
        Invocation{"a span that holds one sample a window fits no line",
                   {"--span", "1", "--degree", "1"},
                   "1\n2\n3\n",
                   "nan\nnan\nnan\n",
                   "talmo: line 1: fewer than 2 present samples in the output's window: it is nan, "
                   "as are 2 more\n",
                   4},
        Invocation{"a span in spacings",
                   {"--span", "0.2", "--spacing", "0.1", "--degree", "1", "--nd", "1", "--digits", "12"},
                   "1\n2\n4\n",
                   "10\n15\n20\n",
                   "",
                   0},
        Invocation{"fewer samples than the window",
                   {"--missing", "omit", "--np", "5", "--degree", "1"},
                   "1\nnan\n3\n",
                   "",
                   "talmo: line 3: the input ends after 3 samples, fewer than NP = 5\n",
                   3},
        Invocation{"a span over no samples",
                   {"--span", "2", "--degree", "1"},
                   "# none\n",
                   "",
                   "talmo: line 1: the input ends after 0 samples\n",
                   3},
        Invocation{"a line's slope at uneven abscissae",
                   {"--x", "1", "--np", "3", "--degree", "1", "--nd", "1", "--digits", "10"},
                   "t y\n0 1\n0.5 2\n1.5 4\n2 5\n3.5 8\n",
                   "t y\n0 2\n0.5 2\n1.5 2\n2 2\n3.5 2\n",
                   "",
                   0},
        Invocation{"means weighed by 1/sigma^2, with their standard errors",
                   {"--x", "1", "--column", "2", "--sigma", "3", "--np", "2", "--degree", "0",
                    "--errors", "--digits", "4"},
                   "t,y,s\n0,1,1\n1,3,0.5\n2,5,1\n",
                   "t,y,y_err,s\n0,2.6,0.4472,1\n1,3.4,0.4472,0.5\n2,3.4,0.4472,1\n",
                   "",
                   0},
        Invocation{"sigmas of 1e200 and samples near the largest double, fitted",
                   {"--x", "1", "--column", "2", "--sigma", "3", "--np", "3", "--degree", "1",
                    "--errors", "--digits", "4"},
                   "1,1.7e308,1e200\n2,1.7e308,1e200\n3,1.7e308,1e200\n4,1.7e308,1e200\n",
                   "1,1.7e+308,9.129e+199,1e200\n2,1.7e+308,5.774e+199,1e200\n"
                   "3,1.7e+308,5.774e+199,1e200\n4,1.7e+308,9.129e+199,1e200\n",
                   "",
                   0},
        Invocation{"an empty sample and its sigma left out, the gap filled",
                   {"--x", "1", "--column", "2", "--sigma", "3", "--np", "2", "--degree", "0",
                    "--digits", "6"},
                   "t,y,s\n0,1,1\n1,,\n2,5,1\n3,7,1\n",
                   "t,y,s\n0,1,1\n1,5,\n2,6,1\n3,6,1\n",
                   "",
                   0},
        Invocation{"an abscissa that goes back, the outputs before it written",
                   {"--x", "1", "--np", "3", "--degree", "1", "--digits", "4"},
                   "0 1\n1 2\n3 3\n2.5 4\n4 5\n5 6\n",
                   "0 1.143\n1 1.786\n",
                   "talmo: line 4, column 1: the abscissa 2.5 is not above the one before it, 3: the "
                   "abscissae must increase\n",
                   3},
        Invocation{"a repeated abscissa",
                   {"--x", "1", "--np", "2", "--degree", "1"},
                   "t,y\n0,1\n1,2\n1,3\n2,4\n",
                   "t,y\n0,0.9999999999999997\n",
                   "talmo: line 4, column 1: the abscissa 1 is not above the one before it, 1: the "
                   "abscissae must increase\n",
                   3},
        Invocation{"a missing abscissa",
                   {"--x", "1", "--np", "2", "--degree", "1"},
                   "t,y\n0,1\n,2\n2,3\n",
                   "t,y\n",
                   "talmo: line 3, column 1: the abscissa is missing\n",
                   3},
        Invocation{"a sigma of 0",
                   {"--x", "1", "--column", "2", "--sigma", "3", "--np", "2", "--degree", "1"},
                   "t,y,s\n0,1,1\n1,2,0\n2,3,1\n",
                   "t,y,s\n",
                   "talmo: line 3, column 3: the standard deviation 0 is not a finite number above 0 "
                   "where the sample is given\n",
                   3},
        Invocation{"a sigma missing where its sample is given",
                   {"--x", "1", "--column", "2", "--sigma", "3", "--np", "2", "--degree", "0",
                    "--digits", "4"},
                   "t,y,s\n0,1,1\n1,2,1\n2,3,\n3,7,1\n",
                   "t,y,s\n0,1.5,1\n",
                   "talmo: line 4, column 3: the standard deviation is missing where the sample is "
                   "given\n",
                   3},
        Invocation{"the abscissae in the samples' column taken by default",
                   {"--x", "2", "--np", "2", "--degree", "1"},
                   "t,y\n0,1\n1,2\n",
                   "",
                   "talmo: the samples' column, 2, is --x's too: give --column\n",
                   2},
        usage("a window and a span", {"--np", "3", "--span", "2", "--degree", "1"},
              "give one of --np NP and --span W: the samples in a window, or its width"),
        usage("a span of 0", {"--span", "0", "--degree", "1"}, "--span must be above 0, not 0"),
        usage("every column beside the abscissae", {"--x", "1", "--column", "all", "--np", "3", "--degree", "1"},
              "--column takes one column with --x, --span, --sigma, --errors, --min-points, "
              "--keep-gaps or --missing omit, not all"),
        usage("two columns beside sigma", {"--sigma", "1", "--column", "1,2", "--np", "3", "--degree", "1"},
              "--column takes one column with --x, --span, --sigma, --errors, --min-points, "
              "--keep-gaps or --missing omit, not 1,2"),
        usage("a span beyond the doubles", {"--x", "1", "--span", "1e400", "--degree", "1"},
              "--span must be within the range of a double, not 1e400"),
        usage("a span below them", {"--span", "1e-400", "--degree", "1"},
              "--span must be within the range of a double, not 1e-400"),
        usage("a span without a degree", {"--span", "2"}, "--degree is missing: the polynomial's degree"),
        usage("the spacing beside the abscissae", {"--x", "1", "--np", "3", "--degree", "1", "--spacing", "2"},
              "--spacing is the spacing of evenly spaced samples: not with --x, whose column gives "
              "the abscissae"),
        usage("edges other than fit", {"--errors", "--np", "3", "--degree", "1", "--edges", "mirror"},
              "--edges fit only with --x, --span, --sigma, --errors, --min-points, --keep-gaps or "
              "--missing omit, which fit each window where it stands"),
        Invocation{"the running integral of a constant over uneven cells",
                   {"--x", "1", "--np", "3", "--degree", "1", "--nd", "-1", "--digits", "10"},
                   "t y\n0 1\n0.5 1\n1.5 1\n2 1\n3.5 1\n4 1\n",
                   "t y\n0 0\n0.5 0.5\n1.5 1.5\n2 2\n3.5 3.5\n4 4\n",
                   "",
                   0},
        Invocation{"the running integral past a kept gap, times the spacing",
                   {"--keep-gaps", "--np", "3", "--degree", "1", "--nd", "-1", "--spacing", "0.5",
                    "--digits", "10"},
                   "1\n1\nnan\n1\n1\n1\n",
                   "0\n0.5\nnan\n1.5\n2\n2.5\n",
                   "",
                   0},
        Invocation{"the running integral of a square over uneven cells, spans of it fitted exactly",
                   {"--x", "1", "--span", "4", "--degree", "2", "--nd", "-1", "--digits", "10"},
                   "t y\n0 0\n0.5 0.25\n1.5 2.25\n2 4\n3.5 12.25\n4 16\n",
                   "t y\n0 0\n0.5 0.04166666667\n1.5 1.125\n2 2.666666667\n3.5 14.29166667\n"
                   "4 21.33333333\n",
                   "",
                   0},
        Invocation{"the running integral over a span in spacings, past a kept gap",
                   {"--keep-gaps", "--span", "1", "--degree", "1", "--nd", "-1", "--spacing", "0.5",
                    "--digits", "10"},
                   "1\n1\nnan\n1\n1\n1\n",
                   "0\n0.5\nnan\n1.5\n2\n2.5\n",
                   "",
                   0},
        usage("the running integral's errors", {"--errors", "--np", "3", "--degree", "1", "--nd", "-1"},
              "--nd -1, the running integral, has no --errors"),
        usage("propagated gaps", {"--span", "2", "--degree", "1", "--missing", "propagate"},
              "--missing propagate is not for --x, --span, --sigma, --errors, --min-points or "
              "--keep-gaps, which leave missing samples out of each fit: --missing omit only"),
        usage("propagated gaps with errors",
              {"--np", "5", "--degree", "2", "--missing", "propagate", "--errors"},
              "--missing propagate is not for --x, --span, --sigma, --errors, --min-points or "
              "--keep-gaps, which leave missing samples out of each fit: --missing omit only"),
        usage("an unknown way with gaps", {"--np", "3", "--degree", "1", "--missing", "drop"},
              "--missing must be propagate or omit, not drop"),
        usage("a position", {"--errors", "--np", "3", "--degree", "1", "--position", "1"},
              "no --position: each output is taken at its own abscissa, with --x, --span, --sigma, "
              "--errors, --min-points, --keep-gaps or --missing omit, which fit each window where "
              "it stands"),
        usage("the abscissae in the samples' column", {"--x", "1", "--column", "1", "--np", "3", "--degree", "1"},
              "--column, --x and --sigma must name three different columns"),
        usage("a negative count of points", {"--min-points", "-1", "--np", "3", "--degree", "1"},
              "--min-points must be a whole number from 0 on, not -1")));

// The message of the first of `count` outputs beyond the doubles' range.
std::string beyond(const std::string& where, int count) {
  // The count includes the output that is named, so the text speaks of one fewer: 1 adds nothing,
  // 2 adds ", as is 1 more", and 6 adds ", as are 5 more". It must be at least 1, as 0 would come
  // out as "-1 more".
  const std::string more = count == 1   ? ""
                           : count == 2 ? ", as is 1 more"
                                        : ", as are " + std::to_string(count - 1) + " more";
  return "talmo: " + where + ": the output, from finite samples, is beyond the range of the doubles" +
         more + "\n";
}

// A slope of 1e310 (and more) from samples 1e-310 apart, which no double holds.
const std::vector<std::string> TINY_SLOPE = {"--np", "3", "--degree", "1", "--nd", "1",
                                             "--spacing", "1e-310"};

// Both lists come by value, so TINY_SLOPE, which many rows share, stays as it is. The added
// options go to the end: with(TINY_SLOPE, {"--edges", "wrap"}) is the eight words of TINY_SLOPE
// followed by those two.
std::vector<std::string> with(std::vector<std::string> arguments, std::vector<std::string> more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// Outputs that are not finite though their windows' samples are: every one
// written, the first named and the rest counted, status 4; those that other
// messages account for (too few samples, a sample not finite, a gap kept)
// are not counted again.
INSTANTIATE_TEST_SUITE_P(
    Overflow, Filter,
    testing::Values(
        Invocation{"evenly spaced samples whose slope is beyond the doubles",
                   TINY_SLOPE,
                   lines(1, 6),
                   lines("inf", 6),
                   beyond("line 1, column 1", 6),
                   4},
        Invocation{"the first output beyond them named by its line and column under a header",
                   {"--np", "3", "--degree", "1", "--nd", "1", "--spacing", "1e-308", "--column",
                    "all"},
                   "a b\n1 2\n2 4\n3 6\n",
                   "a b\n1e+308 inf\n1e+308 inf\n1e+308 inf\n",
                   beyond("line 2, column 2", 3),
                   4},
        Invocation{"a running integral beyond them from its third sample",
                   {"--np", "2", "--degree", "0", "--nd", "-1"},
                   lines("1e308", 3),
                   "0\n1e+308\nnan\n",
                   beyond("line 3, column 1", 1),
                   4},
        Invocation{"evenly spaced samples, one of them not finite, whose windows it tells",
                   TINY_SLOPE,
                   "1\nnan\n3\n4\n5\n6\n",
                   "nan\nnan\nnan\ninf\ninf\ninf\n",
                   "talmo: line 2, column 1: the sample is not a finite number, nor is any output "
                   "whose window holds it\n" +
                       beyond("line 4, column 1", 3),
                   4},
        Invocation{"a wrap's first window holding the last sample, which is not finite",
                   with(TINY_SLOPE, {"--edges", "wrap"}),
                   "1\n2\n3\n4\n5\ninf\n",
                   "nan\ninf\ninf\ninf\nnan\nnan\n",
                   "talmo: line 6, column 1: the sample is not a finite number, nor is any output "
                   "whose window holds it\n" +
                       beyond("line 2, column 1", 3),
                   4},
        Invocation{"abscissae 1e-300 apart under samples 1e10 apart",
                   {"--x", "1", "--column", "2", "--np", "3", "--degree", "1", "--nd", "1"},
                   "0 0\n1e-300 1e10\n2e-300 2e10\n3e-300 3e10\n",
                   "0 inf\n1e-300 inf\n2e-300 inf\n3e-300 inf\n",
                   beyond("line 1, column 2", 4),
                   4},
        Invocation{"standard errors beyond them, their values finite",
                   {"--x", "1", "--column", "2", "--sigma", "3", "--np", "3", "--degree", "1",
                    "--errors", "--nd", "1"},
                   "0 0 1e308\n1e-300 0 1e308\n2e-300 0 1e308\n",
                   "0 0 inf 1e308\n1e-300 0 inf 1e308\n2e-300 0 inf 1e308\n",
                   beyond("line 1, column 2", 3),
                   4},
        Invocation{"the errors of windows of degree + 1 samples without sigma, nan, not counted",
                   {"--x", "1", "--column", "2", "--np", "2", "--degree", "1", "--errors", "--nd",
                    "1"},
                   "0 0\n1e-300 0\n2e-300 0\n",
                   "0 0 nan\n1e-300 0 nan\n2e-300 0 nan\n",
                   "",
                   0},
        Invocation{"numbered samples with a gap filled beyond them",
                   with(TINY_SLOPE, {"--missing", "omit"}),
                   "1\n2\nnan\n4\n5\n",
                   lines("inf", 5),
                   beyond("line 1, column 1", 5),
                   4},
        Invocation{"a gap kept is not counted",
                   with(TINY_SLOPE, {"--missing", "omit", "--keep-gaps"}),
                   "1\n2\nnan\n4\n5\n",
                   "inf\ninf\nnan\ninf\ninf\n",
                   beyond("line 1, column 1", 4),
                   4},
        Invocation{"windows with too few samples told apart from those beyond the doubles",
                   with(TINY_SLOPE, {"--missing", "omit"}),
                   "1\nnan\nnan\n4\n5\n6\n",
                   "nan\nnan\nnan\ninf\ninf\ninf\n",
                   "talmo: line 1: fewer than 2 present samples in the output's window: it is nan, "
                   "as are 2 more\n" +
                       beyond("line 4, column 1", 3),
                   4},
        Invocation{"the windows of an infinite sample told by its own message",
                   with(TINY_SLOPE, {"--missing", "omit"}),
                   "1\ninf\n3\n4\n5\n6\n7\n",
                   "nan\nnan\n-inf\ninf\ninf\ninf\ninf\n",
                   "talmo: line 2, column 1: the sample is not a finite number, nor is any output "
                   "whose window holds it\n" +
                       beyond("line 4, column 1", 4),
                   4}));

// The program with arguments, its standard input a file holding input or a
// pipe fed with it.
Result run_fed_with(const std::vector<std::string>& arguments, const std::string& input, Feed feed) {
  // A file can be read again from its start and a pipe cannot, which is why a mode that needs two
  // passes has to be tried with both.
  if (feed == Feed::File) return run_with(arguments, input);
  int in[2];
  // Close-on-exec matters for the write end: a child that inherited it would hold its own standard
  // input open and never see the end of the input. When no pipe can be made, an empty Result comes
  // back and the caller's comparison with the expected output fails.
  if (::pipe2(in, O_CLOEXEC) != 0) return {};
  // The lambda holds input by reference, which is sound only as long as it is not called after
  // this function has returned.
  return run_on(in[0], in[1], [&input](int fd) { write_all(fd, input); }, true, nullptr, arguments);
}

// Every edge mode on a series whose ends tell the modes apart: means of
// three over 1 2 4 8 16, from a file and from a pipe (which wrap keeps a
// copy of). A mode without its expected ends here fails.
TEST(FilterEdges, EveryModeFillsItsEnds) {
  // The middle three outputs are the same in each mode: 7/3, 14/3 and 28/3. The ends differ by
  // what stands beyond them. At the first sample mirror takes (2+1+2)/3, nearest (1+1+2)/3, wrap
  // (16+1+2)/3 = 6.333 and constant (0+1+2)/3, its value being 0 when no --cval is given. Fit has
  // no sample beyond the end and repeats the mean of the first whole window, 7/3.
  const std::map<std::string_view, std::string> expected = {
      {"fit", "2.333\n2.333\n4.667\n9.333\n9.333\n"},
      {"mirror", "1.667\n2.333\n4.667\n9.333\n10.67\n"},
      {"nearest", "1.333\n2.333\n4.667\n9.333\n13.33\n"},
      {"wrap", "6.333\n2.333\n4.667\n9.333\n8.333\n"},
      {"constant", "1\n2.333\n4.667\n9.333\n8\n"},
  };
  // Walks the program's own table of modes and not the map above, so a mode added there is looked
  // up here without any change to this loop.
  for (const filter::EdgeMode& mode : filter::EDGE_MODES) {
    const auto found = expected.find(mode.name);
    // This has to end the test and not merely record a failure, because found is dereferenced
    // further down.
    ASSERT_NE(found, expected.end()) << mode.name << " has no expected ends";
    for (const Feed feed : {Feed::File, Feed::Pipe}) {
      // Four digits are enough to tell the modes apart and keep the expected texts short: 32/3 is
      // written as 10.67.
      const Result result = run_fed_with(
          {"filter", "--np", "3", "--degree", "0", "--digits", "4", "--edges", std::string(mode.name)},
          "1\n2\n4\n8\n16\n", feed);
      EXPECT_EQ(result.out, found->second) << mode.name;
      EXPECT_EQ(result.err, "") << mode.name;
      EXPECT_EQ(result.status, 0) << mode.name;
    }
  }
}

// Evenly spaced samples without a gap leave nothing out: --missing omit gives
// the evenly spaced filter's own output, byte for byte, for a table of
// designs (an even window, a derivative with a spacing), through blocks of
// a long input. (The running integral goes on from each block's total: to
// the rounding, see UnevenStream.RunningIntegralGoesOnAcrossBlocks.)
TEST(FilterGaps, NoneToLeaveOutGivesTheFiltersOwnOutput) {
  // The input must be long enough to span several of the program's blocks, as the seams between
  // blocks are where two ways of computing could part.
  std::string input;
  // A slow sine with a ripple of period seven, from 0 to 0.006, so that neighbouring windows hold
  // different values and a window shifted by one sample would show in the output.
  for (int i = 0; i < 50000; ++i) input += std::to_string(std::sin(i * 0.001) + (i % 7) * 1e-3) + "\n";
  // The messages below index into these lists: position 1 is NP and position 3 the degree, so a
  // new design has to begin with those two options in that order.
  const std::vector<std::vector<std::string>> designs = {
      {"--np", "21", "--degree", "3"},
      {"--np", "8", "--degree", "2"},
      {"--np", "11", "--degree", "4", "--nd", "2", "--spacing", "0.25"},
  };
  for (const auto& design : designs) {
    std::vector<std::string> plain = {"filter"};
    plain.insert(plain.end(), design.begin(), design.end());
    // The second command is the first with the option appended, so the option is the one thing in
    // which the two runs differ.
    std::vector<std::string> omitting = plain;
    omitting.insert(omitting.end(), {"--missing", "omit"});
    const Result want = support::run_with(plain, input);
    const Result got = support::run_with(omitting, input);
    // The plain run comes first and must succeed; otherwise two runs that failed alike would
    // compare equal and prove nothing.
    ASSERT_EQ(want.status, 0) << design[1];
    // Compares inside EXPECT_TRUE, so that a failure prints the design and not two outputs of
    // 50000 lines each.
    EXPECT_TRUE(got.out == want.out) << design[1] << " " << design[3];
    EXPECT_EQ(got.status, 0) << design[1];
  }
}

// What --help writes goes to standard output, with status 0, and the manual
// page names each of its options.
TEST(FilterHelp, ToStandardOutputAndInTheManualPage) {
  // Asking for help is a request that succeeds, so the text belongs on standard output and
  // standard error stays empty, unlike the usage errors in the tables above.
  const Result help = run_with({"filter", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_NE(help.out.find("Usage: talmo filter"), std::string::npos) << help.out;
  // The source directory is a string literal set by the build and joined to the path at compile
  // time, so the test does not depend on the directory it is started from.
  const int fd = ::open(TALMO_SOURCE_DIR "/doc/talmo.1", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string page = read_all(fd);
  ::close(fd);
  // Looks for the roff subsection heading, so the page must have a part for the subcommand and not
  // merely mention it.
  EXPECT_NE(page.find(".SS talmo filter"), std::string::npos);
  // The page writes an option's hyphens as \- in roff, and each backslash is doubled again for the
  // C++ literal: "\\-\\-np" searches for \-\-np. A page that spelled the option with plain hyphens
  // would not match.
  for (const char* option : {"\\-\\-np", "\\-\\-degree", "\\-\\-ns", "\\-\\-nd", "\\-\\-spacing",
                             "\\-\\-edges", "\\-\\-cval", "\\-\\-column", "\\-\\-digits"}) {
    EXPECT_NE(page.find(option), std::string::npos) << option;
  }
}

// Besides the reading itself, this checks that messages about a named file carry its path before
// the line number, where those about standard input begin with the line.
TEST(FilterFile, ReadsTheFileNamed) {
  // An array and not a pointer to a literal, because mkstemp writes the name it has chosen over
  // the six X characters.
  char path[] = "/tmp/talmo-filter-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  // The fourth line is no number, so the run is bound to end in a message that has to name the
  // place.
  ASSERT_TRUE(write_all(fd, "1\n2\n4\nx\n"));
  ::close(fd);
  // Wrap needs the far end of the data for its edges, so the input is read through before the
  // first output is written.
  const Result result = run_with({"filter", "--np", "2", "--degree", "0", "--edges", "wrap", path});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            std::string("talmo: ") + path + ": line 4, column 1: \"x\" is not a number\n");
  EXPECT_EQ(result.status, 3);
  ::unlink(path);
}

// Four samples are enough for windows of three, so the run does reach its output. With fewer than
// three it would end on the message about a short input, with status 3.
TEST(FilterOutput, ThatCannotBeWrittenEndsWithStatusOne) {
  expect_refused_output({"filter", "--np", "3", "--degree", "1"}, "1\n2\n3\n4\n");
}

// A run whose standard input is a pipe that feed writes and whose standard
// output is a pipe that drain reads (either closed instead, when not open);
// prepare, when given, acts on the child before the input is fed.
Result run_through_pipes(const std::vector<std::string>& arguments,
                         const std::function<void(int)>& feed,
                         const std::function<void(int)>& drain, bool in_open = true,
                         bool out_open = true, const std::function<void(pid_t)>& prepare = {}) {
  // All three pipes are close-on-exec, so the child keeps just the ends that it is given as its
  // standard descriptors. A failure to make them returns an empty Result.
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
    return {};
  // A descriptor of -1 asks for that stream to be closed in the child. The parent closes its
  // copies of the child's ends right after: if it kept the write ends, the reads below would never
  // meet an end of file, and if it kept the read end, the feeder would never learn that the child
  // has gone.
  const pid_t pid = spawn(in_open ? in[0] : -1, out_open ? out[1] : -1, err[1], arguments);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The child is already running here, but no input has been written yet, so a limit set now is in
  // force before it has any data to work on.
  if (prepare) prepare(pid);
  // Feeding has a thread of its own because a pipe holds a limited number of bytes. If one thread
  // wrote all the input first, the child would block on its full output, the parent on the full
  // input, and neither would go on. Closing the write end is what tells the child that the input
  // is over.
  std::thread feeder([&] {
    feed(in[1]);
    ::close(in[1]);
  });
  Result result;
  // Standard error is read at the same time for the same reason: a child blocked on a full error
  // pipe would stop reading its input and writing its output.
  std::thread errors([&] { result.err = read_all(err[0]); });
  // Runs on the calling thread, so whatever drain stores by reference is complete when this
  // function returns.
  drain(out[0]);
  // The feeder may still be in a write when the output ends; it returns once its input is written
  // or the child's end of the pipe is closed. Both threads use locals of this function and must be
  // joined before they go out of scope.
  feeder.join();
  errors.join();
  ::close(out[0]);
  ::close(err[0]);
  // Comes last, when the streams have been read to their ends. It fills in what is known only
  // after the child's exit, such as the status and the peak memory; out is left empty for the
  // caller.
  reap(pid, result);
  return result;
}

// The same with the input given and the output kept.
Result run_piped(const std::vector<std::string>& arguments, const std::string& input,
                 bool in_open = true, bool out_open = true,
                 const std::function<void(pid_t)>& prepare = {}) {
  // Filled through a reference by the drain lambda, and moved into the result once the child has
  // been reaped.
  std::string output;
  Result result = run_through_pipes(
      arguments, [&input](int fd) { write_all(fd, input); },
      [&output](int fd) { output = read_all(fd); }, in_open, out_open, prepare);
  result.out = std::move(output);
  return result;
}

// The wrap edges read a pipe twice through a copy in a temporary file; a
// closed standard descriptor fails as in the other modes (the copy never
// takes its place), the copy goes where TMPDIR says, and a copy that cannot
// be made or written is told as such, with status 1.
TEST(FilterWrap, TheCopyOfAPipeAndItsFailures) {
  // Six samples, enough for windows of three, so a run that fails here fails over its descriptors
  // or its copy and not over a short input.
  const std::string input = "1\n2\n3\n4\n5\n6\n";
  // Within this test the name hides the file's function of the same name that joins two argument
  // lists.
  const auto with = [](const char* edges) {
    return std::vector<std::string>{"filter", "--np", "3", "--degree", "1", "--edges", edges};
  };
  // One of the two descriptors is closed in each turn, first the input and then the output, as
  // out_open is passed as the opposite of in_open.
  for (const bool in_open : {false, true}) {
    // The fit mode makes no copy of its input, so its message and status are the measure for wrap.
    // A copy that landed on the free descriptor 0 or 1 would be read or written in place of the
    // closed stream, and the two runs would differ.
    const Result fit = run_piped(with("fit"), input, in_open, !in_open);
    const Result wrap = run_piped(with("wrap"), input, in_open, !in_open);
    EXPECT_EQ(wrap.out, "") << in_open;
    EXPECT_EQ(wrap.err, fit.err) << in_open;
    EXPECT_EQ(wrap.status, fit.status) << in_open;
    // Pins the wording as well; the comparisons above would also hold if both modes went wrong in
    // the same way.
    EXPECT_EQ(wrap.err, in_open ? "talmo: cannot write the output: Bad file descriptor\n"
                                : "talmo: cannot read the input: Bad file descriptor\n");
  }

  // Set in the test's own process because the child inherits its environment, and taken back right
  // after the run, before the expectations, so that a failure cannot leave it set for later tests.
  ASSERT_EQ(::setenv("TMPDIR", "/nonexistent/talmo", 1), 0);
  const Result nowhere = run_piped(with("wrap"), input);
  ::unsetenv("TMPDIR");
  EXPECT_EQ(nowhere.out, "");
  EXPECT_EQ(nowhere.err,
            "talmo: cannot keep a copy of the input in a temporary file: No such file or "
            "directory\n");
  // A copy that cannot be kept is told apart by its status from a bad input, which gives 3, and
  // from a refused request, which gives 2.
  EXPECT_EQ(nowhere.status, 1);

  // A file size limit fails the copy's writes (the program ignoring the
  // signal for it, as it inherits).
  std::string long_input;
  // The numbers 0 to 99999 with their line feeds come to 588890 bytes, far more than the 4096 that
  // the limit below lets a file hold.
  for (int i = 0; i < 100000; ++i) long_input += std::to_string(i) + "\n";
  // By default SIGXFSZ kills the process that exceeds the limit. An ignored signal stays ignored
  // across exec, so in the child the write fails with EFBIG and the program can report it.
  std::signal(SIGXFSZ, SIG_IGN);
  // The limit is placed on the child through prepare, before any input arrives. Set in the test's
  // own process, it would also cap every file that the tests write.
  const Result full = run_piped(with("wrap"), long_input, true, true, [](pid_t pid) {
    const rlimit small{4096, 4096};
    ::prlimit(pid, RLIMIT_FSIZE, &small, nullptr);
  });
  // Puts the default action back for the children of later tests, which would inherit the ignored
  // signal too.
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(full.out, "");
  EXPECT_EQ(full.err, "talmo: cannot keep a copy of the input in a temporary file: File too large\n");
  EXPECT_EQ(full.status, 1);
}

// A line longer than 1 MiB stops the reading after the outputs that the
// lines before it decide, in bounded memory: a 2 GiB line of blanks and a
// line of 60 million fields under a 1 GiB address space.
TEST(FilterLongLine, IsToldWithItsNumberAfterTheLinesBefore) {
  if (TALMO_SANITIZED) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  const auto feed_with = [](const std::function<void(int)>& long_line) {
    return [long_line](int fd) {
      // A failed write means that the program has stopped reading, so there is nobody left to send
      // the rest to. The same goes for the result of the write inside repeated.
      if (!write_all(fd, "1\n2\n3\n4\n")) return;
      long_line(fd);
      write_all(fd, "\n5\n6\n7\n");
    };
  };
  // Returns a writer that sends the piece that many times without ever holding the whole line: it
  // keeps one block of about 1 MiB and sends it again and again.
  const auto repeated = [](const std::string& piece, std::size_t times) {
    return [piece, times](int fd) {
      std::string block;
      while (block.size() < (1u << 20)) block += piece;
      // The block is made of whole pieces, so the division is exact: 1048576 for a blank, 524288
      // for the two characters "1 ".
      const std::size_t per_block = block.size() / piece.size();
      for (std::size_t left = times; left > 0;) {
        // The last round sends just what is left, so the total is exact even when it is no
        // multiple of a block.
        const std::size_t n = std::min(left, per_block);
        if (!write_all(fd, std::string_view(block).substr(0, n * piece.size()))) return;
        left -= n;
      }
    };
  };
  // Two ways to run out of memory: 2 GiB of blanks is twice the address space allowed below, while
  // 60 million fields take only 120 MB as text but would reach the limit if some 18 bytes were
  // kept for each of them.
  const std::function<void(int)> lines[] = {repeated(" ", std::size_t{2} << 30),
                                            repeated("1 ", 60'000'000)};
  for (const auto& line : lines) {
    int in[2], out[2], err[2];
    // The results are joined with | and not ||, so all three pipes are made before the check; a
    // single -1 makes the whole different from 0.
    ASSERT_EQ(::pipe2(in, O_CLOEXEC) | ::pipe2(out, O_CLOEXEC) | ::pipe2(err, O_CLOEXEC), 0);
    const pid_t pid = spawn(in[0], out[1], err[1], {"filter", "--np", "3", "--degree", "1"});
    // Limits the address space and not the resident memory, so even reserving room for the whole
    // line would fail. The hard limit is lowered along with the soft one.
    const rlimit gib{std::size_t{1} << 30, std::size_t{1} << 30};
    ::prlimit(pid, RLIMIT_AS, &gib, nullptr);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The writer can return early when the program stops reading at the long line; the write end
    // is closed in either case.
    std::thread feeder([&] {
      feed_with(line)(in[1]);
      ::close(in[1]);
    });
    Result result;
    // Both output streams are drained while the feeder runs, as in run_through_pipes, so that no
    // pipe can fill up and stall the child.
    std::thread errors([&] { result.err = read_all(err[0]); });
    result.out = read_all(out[0]);
    feeder.join();
    errors.join();
    ::close(out[0]);
    ::close(err[0]);
    reap(pid, result);
    // Three outputs from four samples: (1, 2, 3) decides the first two and (2, 3, 4) the third.
    // The fourth would come from an edge, and whether the data ends there is not known when the
    // reading stops.
    EXPECT_EQ(result.out, "1\n2\n3\n");
    EXPECT_EQ(result.err, "talmo: line 5: longer than 1 MiB\n");
    EXPECT_EQ(result.status, 3);
  }
}

// A signal stops a run into a file after a whole line, with 128 + the
// signal.
// A run stopped by a signal: what it wrote, and whether it ended in time.
struct Stopped {
  Result result;
  // What the run left in its output file. The out of result stays empty, because standard output
  // was not a pipe here.
  std::string written;
  bool ended = false;  // within STOP_WAIT of the signal
};

// How long a run may take to end after a signal.
constexpr std::chrono::seconds STOP_WAIT{5};

// Runs talmo with the arguments, fed next() after next() until it stops
// reading, its output to a file; sends it the signal once that holds
// `bytes`, or after `most`; kills it when it goes on STOP_WAIT after.
Stopped stopped_run(const std::vector<std::string>& arguments,
                    const std::function<std::string()>& next, int signal, off_t bytes,
                    std::chrono::milliseconds most) {
  // Starts with ended false, so a return from one of the early exits below also fails the caller's
  // check.
  Stopped stopped;
  char path[] = "/tmp/talmo-filter-out-XXXXXX";
  // A file and not a pipe, so that its size shows how far the run has come, and output cannot
  // stall for want of a reader. Its name is removed at once; the open descriptor keeps it alive
  // until it is closed.
  const int out = ::mkostemp(path, O_CLOEXEC);
  if (out < 0) {
    // ADD_FAILURE with a return, because the ASSERT macros can only be used in functions that
    // return void.
    ADD_FAILURE() << "no output file";
    return stopped;
  }
  ::unlink(path);
  int in[2], err[2];
  if ((::pipe2(in, O_CLOEXEC) | ::pipe2(err, O_CLOEXEC)) != 0) {
    ADD_FAILURE() << "no pipes";
    return stopped;
  }
  // Caught by the program even where the tests run with it ignored.
  const sighandler_t before = std::signal(signal, SIG_DFL);
  // Started between the two calls that change the signal's action: the child inherits the default
  // one, and the test process gets its own back on the next line.
  const pid_t pid = spawn(in[0], out, err[1], arguments);
  std::signal(signal, before);
  ::close(in[0]);
  ::close(err[1]);
  // Feeds without end: the loop stops when a write fails, which happens once the child no longer
  // holds the read end. Hence the thread can be joined only after the child is certain to be gone.
  // It is the sole caller of next, which may therefore keep state without a lock.
  std::thread feeder([fd = in[1], &next] {
    while (write_all(fd, next())) {
    }
    ::close(fd);
  });
  const auto clock = std::chrono::steady_clock::now;
  struct stat st {};
  // Polls the file's size every 5 ms until it reaches the bytes asked for or the time is up. The
  // signal is sent in both cases, so a caller that needs the output to be there has to check its
  // size.
  for (const auto until = clock() + most;
       clock() < until && (::fstat(out, &st) != 0 || st.st_size < bytes);)
    ::usleep(5000);
  ::kill(pid, signal);
  // Zeroed because waitid with WNOHANG leaves si_pid at 0 while the child has not ended; that 0 is
  // what the loop tests.
  siginfo_t info{};
  // WNOWAIT leaves the ended child in place to be collected, so that reap below still finds its
  // status. Waiting in the usual way here would take the status away from it.
  for (const auto until = clock() + STOP_WAIT; info.si_pid == 0 && clock() < until;) {
    ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | WNOHANG);
    if (info.si_pid == 0) ::usleep(10000);
  }
  // Decided before the kill below, so a run that had to be killed counts as one that did not stop.
  stopped.ended = info.si_pid != 0;
  // Without this a run that ignores the signal would keep its end of the error pipe open, and the
  // read that follows would never return.
  if (!stopped.ended) ::kill(pid, SIGKILL);
  // Read to the end only now, when the child has ended or been killed.
  stopped.result.err = read_all(err[0]);
  ::close(err[0]);
  reap(pid, stopped.result);
  // After the child has been reaped nothing holds the read end any more, so the feeder's next
  // write fails and its loop ends.
  feeder.join();
  ::lseek(out, 0, SEEK_SET);
  // The child wrote through the same open file, whose position therefore stands behind its last
  // byte. Without the seek before it, this read would find nothing.
  stopped.written = read_all(out);
  ::close(out);
  return stopped;
}

TEST(FilterSignal, LeavesWholeLinesAndEndsWithItsStatus) {
  // One number, which comes out as it is, without end until the program
  // stops reading.
  const std::string line = "1234.25\n";
  // A line has 8 bytes, so the block holds 65536 / 8 = 8192 whole lines and repeating it never
  // splits a number.
  std::string block;
  while (block.size() < (1u << 16)) block += line;
  // Each signal gets a run of its own, and the expected status follows from it: 130 for SIGINT,
  // 143 for SIGTERM, 129 for SIGHUP.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const Stopped stopped =
        stopped_run({"filter", "--np", "5", "--degree", "2", "--digits", "6"},
                    [&block] { return block; }, signal, 1 << 20, std::chrono::seconds(2));
    // A run that goes on after the signal is stopped, and fails.
    EXPECT_TRUE(stopped.ended) << "the run went on after signal " << signal;
    EXPECT_EQ(stopped.result.status, 128 + signal);
    EXPECT_EQ(stopped.result.err, "");
    const std::string& written = stopped.written;
    // Makes sure that the signal came in the middle of real output and not after the time limit,
    // and that the text is long enough for the substr in the last message.
    ASSERT_GE(written.size(), std::size_t{1} << 20) << signal;
    // Built from whole lines up to at least the size written, so the two are equal only if the
    // output ends at a line's end. 1048579 bytes, 3 past a line feed, would be compared with
    // 1048584 and fail.
    std::string whole;
    while (whole.size() < written.size()) whole += line;
    EXPECT_TRUE(written == whole) << signal << ": " << written.substr(written.size() - 20);
  }
}

// A design near the cost budget, some milliseconds of fits an output, stops
// between the library's calls on a few outputs each, not after the
// thousands of a round of lines. Its long lines make blocks of few of them,
// written soon, so that the signal comes after whole lines (or, on a slow
// machine, before any).
TEST(FilterSignal, StopsACostlyUnevenRunSoon) {
  // 302 characters in a second column that is neither abscissa nor sample: without --column the
  // last column is filtered. They make the lines long without making the fits any dearer.
  const std::string digits = "1." + std::string(300, '5');
  // Lives outside the lambda so that the abscissae go on rising from one block to the next.
  // Starting again at 0 would end the run on its message about abscissae that must increase.
  std::size_t sample = 0;
  const auto next = [&] {
    std::string block;
    // The third column, the sample itself, goes round from 0 to 6.
    for (int i = 0; i < 100; ++i, ++sample)
      block += std::to_string(sample) + " " + digits + " " + std::to_string(sample % 7) + "\n";
    return block;
  };
  // An output costs 1001 * 99^2 = 9810801 operations, just under the limit of 10000000. The signal
  // goes out as soon as a single byte is in the file, or after three seconds without any.
  const Stopped stopped = stopped_run({"filter", "--x", "1", "--np", "1001", "--degree", "98"},
                                      next, SIGTERM, 1, std::chrono::seconds(3));
  EXPECT_TRUE(stopped.ended) << "the run went on for more than " << STOP_WAIT.count()
                             << " s after the signal";
  EXPECT_EQ(stopped.result.status, 128 + SIGTERM);
  EXPECT_EQ(stopped.result.err, "");
  // An empty file is allowed, since on a slow machine the signal may come before the first block
  // is written. Anything that was written must end with a line feed.
  EXPECT_TRUE(stopped.written.empty() || stopped.written.back() == '\n');
}

// Writes the input in pieces of a few lines with pauses between them, some
// long enough for the program to go on with what has come.
void trickle(int fd, const std::string& input) {
  // The offset of the first byte not yet sent; each piece begins there and ends just after a line
  // feed or at the end of the input.
  std::size_t at = 0;
  for (int piece = 0; at < input.size(); ++piece) {
    std::size_t end = at;
    // Moves end forward by up to 700 lines. A last line without a line feed gives npos and is
    // taken up to the end of the text, which also stops the loop.
    for (int line = 0; line < 700 && end < input.size(); ++line) {
      const std::size_t lf = input.find('\n', end);
      end = lf == std::string::npos ? input.size() : lf + 1;
    }
    if (!write_all(fd, std::string_view(input).substr(at, end - at))) return;
    // The pause after it is 30 ms for pieces 0, 8, 16 and so on, and 0.2 ms for the others. For
    // 40000 lines that makes 58 pieces with 8 long pauses, about a quarter of a second in all.
    at = end;
    ::usleep(piece % 8 == 0 ? 30000 : 200);
  }
}

// The filter on that many threads, its input from a file, a pipe, or a
// pipe that the input trickles through.
enum class Source { FILE, PIPE, TRICKLE };
// The thread count reaches the child through the environment of the test process, so it is set
// before the run and removed after it. The environment is shared by the whole process, which rules
// out two such runs at the same time.
Result filter_on_threads(const char* threads, const std::vector<std::string>& arguments,
                         const std::string& input, Source source) {
  ::setenv("TALMO_THREADS", threads, 1);
  Result result;
  // A trickled input needs a writer of its own, so the pipe is made here; the other two sources go
  // through run_fed_with. If the pipe cannot be made, the empty Result stays and the comparison
  // fails.
  if (source == Source::TRICKLE) {
    int in[2];
    if (::pipe2(in, O_CLOEXEC) == 0)
      result = run_on(in[0], in[1], [&input](int fd) { trickle(fd, input); }, true, nullptr,
                      arguments);
  } else {
    result = run_fed_with(arguments, input, source == Source::FILE ? Feed::File : Feed::Pipe);
  }
  ::unsetenv("TALMO_THREADS");
  return result;
}

// On any number of threads the output, the messages and the status are
// those of one thread, over inputs of many blocks: with a header, comments
// and several fields, two of them filtered, stopped mid-file by a field that is not a number, a
// line of other fields or a line too long, with a sample not finite, read
// twice by wrap, or ending without a line feed; from a file, a pipe, and a
// pipe that gives a few lines at a time.
TEST(FilterThreads, AnyNumberGivesTheOutputOfOne) {
  // Long enough to be cut into many blocks, with a ripple of period seven on the sine, so that
  // blocks put together in the wrong order or windows shifted at a seam change the output.
  std::string samples;
  for (int i = 0; i < 40000; ++i)
    samples += std::to_string(std::sin(i * 0.01) + (i % 7) * 0.001) + "\n";
  // Rows of three fields, separated by a comma and a blank, with text in the last one. The second
  // field runs through 101 different values from -50.5 to 49.5 before it repeats, as 37 and 101
  // have no common factor.
  std::string fields = "# a comment\nt, y, note\n";
  for (int i = 0; i < 30000; ++i) {
    fields += std::to_string(i) + ", " + std::to_string((i * 37) % 101 - 50.5) + ", n" +
              std::to_string(i % 3) + "\n";
    // Puts an indented comment and an empty line into the data in six places, from row 17 to row
    // 25017, so the numbers of lines and of samples drift apart and blocks have to account for
    // both.
    if (i % 5000 == 17) fields += "   # comment\n\n";
  }
  const auto with_line = [](std::string text, std::size_t at, const std::string& line) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < at; ++n) pos = text.find('\n', pos) + 1;
    return text.insert(pos, line);
  };
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string input;
    int status;
  };
  const std::vector<std::string> filter = {"filter", "--np", "21", "--degree", "3"};
  // Puts the common command in front of a case's own options.
  const auto plus = [&filter](std::vector<std::string> more) {
    more.insert(more.begin(), filter.begin(), filter.end());
    return more;
  };
  const std::vector<Case> cases = {
      {"plain samples", filter, samples, 0},
      {"a header, comments, fields", plus({"--column", "2", "--digits", "6"}), fields, 0},
      {"two columns", plus({"--column", "1,2"}), fields, 0},
      {"not a number", filter, with_line(samples, 25000, "x\n"), 3},
      {"other fields", filter, with_line(samples, 12345, "1 2\n"), 3},
      {"a line too long", filter, with_line(samples, 30000, std::string(1 << 21, '1') + "\n"), 3},
      {"not finite", filter, with_line(samples, 20000, "nan\n"), 4},
      {"wrap", plus({"--edges", "wrap", "--nd", "1"}), samples, 0},
      {"fit, running integral", plus({"--edges", "fit", "--nd", "-1"}), samples, 0},
      {"no last line feed", filter, samples.substr(0, samples.size() - 1), 0},
      {"too few samples", plus({"--np", "51"}), "# only\n1\n2\n3\n", 3},
  };
  for (const Case& c : cases) {
    // The reference for its case: one thread, from a file. Its status is checked against the
    // table, so that a case meant to fail cannot pass by having all its runs succeed alike.
    const Result one = filter_on_threads("1", c.arguments, c.input, Source::FILE);
    EXPECT_EQ(one.status, c.status) << c.what << ": " << one.err;
    for (const Source source : {Source::FILE, Source::PIPE, Source::TRICKLE}) {
      // From one thread up to 40, with an odd count among them. One thread is run again for each
      // source, which shows differences that come from the source alone.
      for (const char* threads : {"1", "2", "3", "8", "40"}) {
        // The pauses make trickled runs slow, so the largest count is left out for them; each case
        // has 14 runs to compare with its reference.
        if (source == Source::TRICKLE && std::string_view(threads) == "40") continue;
        const Result many = filter_on_threads(threads, c.arguments, c.input, source);
        const std::string where = std::string(c.what) + " on " + threads + " threads, source " +
                                  std::to_string(static_cast<int>(source));
        // Compared inside EXPECT_TRUE, so a failure names the case, the count and the source (0
        // file, 1 pipe, 2 trickle) and does not print tens of thousands of lines.
        EXPECT_TRUE(many.out == one.out) << where;
        EXPECT_EQ(many.err, one.err) << where;
        EXPECT_EQ(many.status, one.status) << where;
      }
    }
  }
}

// Whatever TALMO_THREADS holds, the filter gives one thread's output: a count
// beyond the most threads is taken as that most, one not a whole number above
// 0 as the CPUs' count (the manual page's ENVIRONMENT).
TEST(FilterThreads, AnyValueOfTalmoThreadsGivesTheOutputOfOne) {
  std::string samples;
  // A slow cosine scaled by 0 to 10 in turn: neighbouring samples differ widely, so outputs that
  // changed places would be noticed.
  for (int i = 0; i < 30000; ++i) samples += std::to_string(std::cos(i * 0.003) * (i % 11)) + "\n";
  const std::vector<std::string> arguments = {"filter", "--np", "21", "--degree", "3"};
  const Result one = filter_on_threads("1", arguments, samples, Source::FILE);
  // Without a good reference the comparisons below would mean nothing, so the test ends here.
  ASSERT_EQ(one.status, 0) << one.err;
  // Takes in counts far too large, one that does not fit in 64 bits, zero, a negative number, a
  // word, and a number with a letter after it.
  for (const char* threads : {"100000", "99999999999999999999", "1025", "0", "-3", "many", "4x", ""}) {
    const Result any = filter_on_threads(threads, arguments, samples, Source::FILE);
    EXPECT_TRUE(any.out == one.out) << threads;
    // No value draws a warning: standard error stays empty even where the count cannot be used as
    // given.
    EXPECT_EQ(any.err, "") << threads;
    EXPECT_EQ(any.status, 0) << threads;
  }
}

// Input that comes slowly, as from a sensor or a terminal, is answered as it
// comes: each output as soon as its window has come whole.
TEST(FilterStream, AnswersBeforeTheInputEnds) {
  // Windows of three and degree 0 make each output a plain mean, and it is easy to say which
  // sample decides it.
  Conversation talmo({"filter", "--np", "3", "--degree", "0", "--digits", "3"});
  ASSERT_TRUE(talmo.say("t y\n0 3\n1 6\n2 9\n3 12\n"));
  // Four samples decide three outputs: (3+6+9)/3 = 6 stands for the first two lines and (6+9+12)/3
  // = 9 for the third. The fourth has to wait, since it is either the middle of a next window or
  // an edge.
  EXPECT_TRUE(talmo.hear("t y\n0 6\n1 6\n2 9\n")) << talmo.got;
  ASSERT_TRUE(talmo.say("4 15\n"));
  // The sample 15 completes (9+12+15)/3 = 12 for the line before it. Its own output is still open
  // until the input ends.
  EXPECT_TRUE(talmo.hear("3 12\n")) << talmo.got;
  const Result result = talmo.finish();
  // With the end of the input the last line gets its output from the last whole window, 12 again.
  // The full text shows that nothing was written twice or lost between the steps.
  EXPECT_EQ(result.out, "t y\n0 6\n1 6\n2 9\n3 12\n4 12\n");
  EXPECT_EQ(result.status, 0);
}

// Writes the lines again and again, samples in all.
auto repeating(const std::string& lines, std::size_t per_period, std::size_t samples) {
  // Captures by value, because the writer is called after this function has returned and its
  // parameters are gone.
  return [lines, per_period, samples](int fd) {
    std::string block;
    while (block.size() < (1u << 20)) block += lines;
    // Samples in a block: the five short lines used below take 26 bytes, so 40330 repeats fill it
    // and it holds 201650 samples.
    const std::size_t per_block = block.size() / lines.size() * per_period;
    for (std::size_t left = samples; left > 0;) {
      const std::size_t n = std::min(left, per_block);
      // Sends whole periods only, so the number of samples should be a multiple of per_period;
      // with a period of 5, an n of 7 would send five samples and count seven.
      if (!write_all(fd, std::string_view(block).substr(0, n / per_period * lines.size()))) return;
      left -= n;
    }
  };
}

// Counts the lines of what fd gives, to its end.
std::size_t lines_of(int fd) {
  // Counts piece by piece in a fixed buffer, so that a hundred million output lines cost the test
  // itself no memory. The loop ends at the end of the file or when a read fails, and only a
  // positive n reaches the count.
  std::size_t lines = 0;
  char chunk[65536];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
    lines += static_cast<std::size_t>(std::count(chunk, chunk + n, '\n'));
  return lines;
}

// Runs the filter on that many samples fed through a pipe; its output is
// counted, not kept.
Result filter_fed(std::size_t samples, std::size_t& lines_out) {
  const std::string lines = "0.5\n-1.25\n3.0625\n0.001\n-7\n";  // short lines: many samples a block
  // lines_out is written by the drain, which runs on the calling thread, so it holds its value
  // when this returns. The result's own out stays empty.
  return run_through_pipes(
      {"filter", "--np", "21", "--degree", "3"}, repeating(lines, 5, samples),
      [&lines_out](int fd) { lines_out = lines_of(fd); });
}

// Runs the same design twice, the second time on ten times the samples, and compares the peaks.
// Memory that every run needs cancels out, and what remains is growth with the length of the
// input: 8 bytes kept for each sample would add 720 MB over the 90 million extra samples.
TEST(FilterStream, AHundredMillionSamplesThroughAPipeInConstantMemory) {
  // Under the sanitizers every sample costs far more and their allocator
  // holds on to freed memory for a while: fewer samples, a wider margin.
  const std::size_t samples = TALMO_SANITIZED ? 10'000'000 : 100'000'000;
  // In KiB, like the peak it is added to: 2 MiB, or 8 MiB under the sanitizers.
  const long margin_kib = TALMO_SANITIZED ? 8 * 1024 : 2 * 1024;
  std::size_t lines = 0;
  // This run gives only its peak; the next one overwrites its line count.
  const Result tenth = filter_fed(samples / 10, lines);
  ASSERT_EQ(tenth.status, 0) << tenth.err;
  const Result result = filter_fed(samples, lines);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // One output line for each sample: the count shows that none was dropped on the way, since the
  // text itself is not kept.
  EXPECT_EQ(lines, samples);
  // Ten times the samples, hardly more memory.
  EXPECT_LT(result.peak_kib, tenth.peak_kib + margin_kib);
  if (!TALMO_SANITIZED) {
    // An absolute bound of 16 MiB beside the relative one, for an input of about 520 MB. A program
    // that took too much from the start would pass the comparison above but not this.
    EXPECT_LT(result.peak_kib, 16 * 1024);
  }
}

}  // namespace
}  // namespace talmo::e2e
