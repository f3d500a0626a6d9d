// talmo choose as a user runs it: the choice and the table in each format,
// the messages and statuses of what cannot be scored, output that cannot be
// written.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "e2e/invocation.h"
#include "support/program.h"

namespace talmo::e2e {
namespace {

// Each Invocation holds a name, the arguments, the standard input, the expected output and error
// text, and the status.
class Choose : public testing::TestWithParam<Invocation> {};

// The arguments after "choose".
TEST_P(Choose, GivesItsOutputMessagesAndStatus) {
  // A copy, because the parameter is constant and the subcommand has to go in front of its
  // arguments.
  Invocation call = GetParam();
  call.arguments.insert(call.arguments.begin(), "choose");
  expect_invocation(call);
}

// Twelve samples under a header, beside their times.
const std::string DIGITS = "t,v\n0,3\n1,1\n2,4\n3,1\n4,5\n5,9\n6,2\n7,6\n8,5\n9,3\n10,5\n11,8\n";
// Two windows by two degrees give four scored pairs, few enough to write out whole; four digits
// keep the expected figures short.
const std::vector<std::string> GRID = {"--np", "3,5", "--degree", "0..1", "--digits", "4"};

// Puts the grid before the further options. The vector is taken by value, so the caller's list is
// left as it was.
std::vector<std::string> with_grid(std::vector<std::string> more) {
  more.insert(more.begin(), GRID.begin(), GRID.end());
  return more;
}

// A mistake in the arguments: nothing on standard output, the usage message of talmo choose on
// standard error, status 2. The input is the good series, so only the arguments can be at fault.
Invocation usage(const char* what, std::vector<std::string> arguments, const std::string& message) {
  return {what, std::move(arguments), DIGITS, "", usage_error("talmo choose", message), 2};
}

// Arguments that are well formed but data that cannot be used: status 3 and a plain message
// without the usage text. The input is a parameter here because it is usually what is wrong.
Invocation refused(const char* what, std::vector<std::string> arguments, const std::string& input,
                   const std::string& message) {
  return {what, std::move(arguments), input, "", "talmo: " + message + "\n", 3};
}

INSTANTIATE_TEST_SUITE_P(
    Invocations, Choose,
    testing::Values(
        Invocation{"text", GRID, DIGITS,
                   "chosen: NP 5, degree 0\n"
                   "loo score: 7.76\n"
                   "noise sigma: 2.492 on 9.6 degrees of freedom\n"
                   "samples: 12\n"
                   "\n"
                   "np  degree    loo    gcv  trace  dof  sigma\n"
                   " 3       0  9.583  9.583      4    8  2.528\n"
                   " 3       1   10.4  10.93      5    7  2.524\n"
                   " 5       0   7.76   7.76    2.4  9.6  2.492\n"
                   " 5       1  9.083  9.125    3.4  8.6  2.557\n",
                   "", 0},
        Invocation{"csv by gcv", with_grid({"--format", "csv", "--criterion", "gcv"}), DIGITS,
                   "np,degree,loo,gcv,trace,dof,sigma,chosen\n"
                   "3,0,9.583,9.583,4,8,2.528,0\n"
                   "3,1,10.4,10.93,5,7,2.524,0\n"
                   "5,0,7.76,7.76,2.4,9.6,2.492,1\n"
                   "5,1,9.083,9.125,3.4,8.6,2.557,0\n",
                   "", 0},
        Invocation{
            "json, one pair, the time column left alone",
            {"--np", "5", "--degree", "1", "--digits", "4", "--format", "json", "--column", "2"},
            DIGITS,
            "{\"criterion\": \"loo\", \"samples\": 12,\n"
            " \"chosen\": {\"np\": 5, \"degree\": 1, \"loo\": 9.083, "
            "\"gcv\": 9.125, "
            "\"trace\": 3.4, \"dof\": 8.6, \"sigma\": 2.557},\n"
            " \"scores\": [\n"
            "  {\"np\": 5, \"degree\": 1, \"loo\": 9.083, \"gcv\": "
            "9.125, \"trace\": 3.4, "
            "\"dof\": 8.6, \"sigma\": 2.557}\n"
            " ]}\n",
            "",
            0},
        Invocation{"a range takes the odd windows, interpolating pairs left out",
                   {"--np", "2..3", "--degree", "0..2", "--format", "csv", "--digits", "3"},
                   DIGITS,
                   "np,degree,loo,gcv,trace,dof,sigma,chosen\n"
                   "3,0,9.58,9.58,4,8,2.53,1\n"
                   "3,1,10.4,10.9,5,7,2.52,0\n",
                   "",
                   0},
        usage("a window not a number", {"--np", "5,x"},
              "--np must be whole numbers, ranges A..B or lists of them, not "
              "5,x"),
        usage("a range downwards", {"--degree", "3..1"},
              "--degree has a range that runs downwards: 3..1"),
        usage("a range without an odd window", {"--np", "4..4"},
              "--np has a range without an odd window: 4..4"),
        usage("an unknown criterion", {"--criterion", "aic"},
              "--criterion must be loo or gcv, not aic"),
        usage("an unknown picture", {"--picture", "png"},
              "--picture must be terminal or svg, not png"),
        usage("a format without a table", {"--format", "c"},
              "--format must be text, csv or json, not c"),
        Invocation{"every degree interpolates",
                   {"--np", "3,5", "--degree", "4..6"},
                   DIGITS,
                   "",
                   "talmo: every degree is at least the widest window less 1 "
                   "(4): such a "
                   "polynomial passes through every sample and leaves none out "
                   "to predict\n",
                   2},
        Invocation{"a window beyond the engine's",
                   {"--np", "10003"},
                   DIGITS,
                   "",
                   "talmo: a window must hold from 2 to 10001 samples, not 10003\n",
                   2},
        refused("too short for the window", {"--np", "13"}, DIGITS,
                "the series has 12 samples, fewer than the smallest window "
                "that can be scored, "
                "NP = 13"),
        refused("too short for the default windows", {}, "1\n2\n3\n4\n5\n6\n7\n8\n9\n",
                "the input holds 9 samples, too few for the default windows "
                "(from 5 to half the "
                "samples): give --np"),
        refused("constant", {"--np", "3"}, "2\n2\n2\n2\n",
                "every sample is the same: every window and degree fit it exactly"),
        refused("not finite", {"--np", "3"}, "1\n2\ninf\n4\n",
                "line 3, column 1: the sample is not a finite number"),
        refused("not a number", {"--np", "3"}, "1 2\n3 4\n5 x\n",
                "line 3, column 2: \"x\" is not a number"),
        refused("a short line", {"--np", "3"}, "1 2\n3\n",
                "line 2, column 2: the line has 1 column, line 1 has 2"),
        refused("no such file", {"/nonexistent/data"}, "",
                "cannot open /nonexistent/data: No such file or directory")));

// The chosen pair of choose's CSV: the fields before the row's last ",1".
std::pair<std::string, std::string> chosen_in(const std::string& csv) {
  // The last field is 1 for the chosen pair and 0 for the others, so this finds the end of its
  // row. The text must contain such a row.
  const std::size_t end = csv.find(",1\n");
  // The row starts after the newline before it; the header line guarantees one even for the first
  // pair.
  const std::size_t begin = csv.rfind('\n', end) + 1;
  const std::size_t comma = csv.find(',', begin);
  // The first two fields are NP and the degree: "5,0,7.76,..." gives "5" and "0". They stay text,
  // ready to be passed on as arguments.
  return {csv.substr(begin, comma - begin),
          csv.substr(comma + 1, csv.find(',', comma + 1) - comma - 1)};
}

// filter --np auto and --degree auto filter with the pair that choose takes
// over the same grid, and say which on standard error; the input read twice,
// from a pipe too.
TEST(FilterAuto, FiltersWithThePairThatChooseTakes) {
  // Sixty samples from a fixed formula, so each run sees the same series. The values mix a cycle
  // of 11 with one of 7: the rows begin 0 0 and 1 5.
  std::string data = "t y\n";
  for (int i = 0; i < 60; ++i)
    data += std::to_string(i) + " " + std::to_string(i * 37 % 11 + i % 7) + "\n";
  struct Case {
    std::vector<std::string> filter;  // after "filter"
    std::vector<std::string> grid;    // the same choice's, after "choose"
    std::vector<std::string> more;    // of the filter, after the pair
  };
  // An empty grid leaves choose to its own defaults, which auto must match. In the last case auto
  // has to mean degrees 1 to 6, so choose is given that range explicitly.
  const Case cases[] = {
      {{"--np", "auto", "--degree", "auto"}, {}, {}},
      {{"--np", "auto", "--degree", "2"}, {"--degree", "2"}, {}},
      {{"--np", "9", "--degree", "auto", "--nd", "1"},
       {"--np", "9", "--degree", "1..6"},
       {"--nd", "1"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> choose = {"choose", "--format", "csv"};
    choose.insert(choose.end(), c.grid.begin(), c.grid.end());
    // choose runs first, and its pair is the reference for both filter runs below.
    const auto [np, degree] = chosen_in(support::run_with(choose, data).out);
    std::vector<std::string> automatic = {"filter"};
    automatic.insert(automatic.end(), c.filter.begin(), c.filter.end());
    std::vector<std::string> fixed = {"filter", "--np", np, "--degree", degree};
    // Only the fixed run needs these added; the automatic one already has them among its own
    // arguments.
    fixed.insert(fixed.end(), c.more.begin(), c.more.end());
    const support::Result got = support::run_with(automatic, data);
    // The whole output must agree. The note on the choice goes to standard error, so it does not
    // disturb this comparison.
    EXPECT_EQ(got.out, support::run_with(fixed, data).out) << np << " " << degree;
    // rfind from position 0 matches only at the start, so the message has to open the error text.
    // The score's figures after it are left open.
    EXPECT_EQ(got.err.rfind(
                  "talmo: chose NP " + np + ", degree " + degree + " by leave-one-out (score ", 0),
              0)
        << got.err;
    EXPECT_EQ(got.status, 0) << got.err;
  }
}

// The picture: a line a degree, the chosen window named in the legend.
TEST(ChoosePicture, DrawsEachDegreeAndTheChosenWindow) {
  // Both kinds must carry the chosen pair and a label for degree 1 in their output, so one loop
  // serves them.
  for (const char* kind : {"terminal", "svg"}) {
    std::vector<std::string> arguments = with_grid({"--picture", kind});
    arguments.insert(arguments.begin(), "choose");
    const support::Result result = support::run_with(arguments, DIGITS);
    EXPECT_EQ(result.status, 0) << kind << ": " << result.err;
    EXPECT_NE(result.out.find("chosen: NP 5, degree 0"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("degree 1"), std::string::npos) << result.out;
  }
  const support::Result svg =
      support::run_with({"choose", "--np", "3,5", "--picture", "svg"}, DIGITS);
  // The XML declaration has to be the very first thing written, or the output would not be a valid
  // SVG file: no table may precede it.
  EXPECT_EQ(svg.out.rfind("<?xml", 0), 0);
  // The ids count from 1 and the degrees from 0, so four ids are expected. Degree 4 would pass
  // through all five points of the window and is not drawn.
  for (int k = 1; k <= 4; ++k) {  // degrees 0 to 3 of NP 5
    EXPECT_NE(svg.out.find("id=\"choice-" + std::to_string(k) + "\""), std::string::npos) << k;
  }
}

// These arguments and this input succeed in the text case above, so the failure can come only from
// the writing.
TEST(ChooseOutput, ThatCannotBeWrittenEndsWithStatus1) {
  std::vector<std::string> arguments = with_grid({});
  arguments.insert(arguments.begin(), "choose");
  expect_refused_output(arguments, DIGITS);
}

}  // namespace
}  // namespace talmo::e2e
