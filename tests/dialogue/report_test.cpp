#include "report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "check.h"
#include "engine/engine.h"
#include "screen/pc.h"
#include "screen/writer.h"
#include "support/screen.h"

namespace talmo::dialogue {
namespace {

using Rows = std::vector<std::string>;
using support::trimmed;

// A report shown on a cleared screen of its own.
class Report : public testing::Test {
 protected:
  void SetUp() override { screen_.CLRSCR(); }

  // The rows from the top of the screen down to the one above the cursor,
  // each without its trailing blanks; the cursor must stand at column 0.
  Rows shown(const Request& request) {
    char LINE[80];
    std::fill(std::begin(LINE), std::end(LINE), 'x');
    report(request, engine_, LINE, screen_);
    EXPECT_EQ(support::cursor(pc_).second, 0);
    return support::rows_above_cursor(pc_);
  }
  void clear_screen() { screen_.CLRSCR(); }

 private:
  screen::Pc pc_;
  screen::Writer screen_{pc_};
  FaithfulEngine engine_;
};

// The header, one row for each weight, the sum line and the length line, as
// the screen shows them.
Rows table(const std::vector<std::string>& weights, const std::string& sum,
           const std::string& length) {
  Rows rows = {" I        S(I)"};
  for (std::size_t i = 0; i < weights.size(); ++i) {
    std::string row = i + 1 < 10 ? " " : "";
    row += std::to_string(i + 1) + " " + std::string(11 - weights[i].size(), ' ') + weights[i];
    rows.push_back(row);
  }
  rows.push_back(trimmed("the sum of the vector components=" + sum));
  rows.push_back(trimmed("the magnitude of the vector=" + length));
  return rows;
}

struct Answer {
  Request request;
  std::vector<std::string> weights;  // as each row shows them
  std::string sum;                   // the sum line's field, 12 columns
  std::string length;                // the length line's field
};

void PrintTo(const Answer& a, std::ostream* out) {
  *out << a.request.NP << " " << a.request.NI << " " << a.request.ND << " " << a.request.NS;
}

class Answers : public Report, public testing::WithParamInterface<Answer> {};

TEST_P(Answers, TableSumAndLength) {
  const Answer& a = GetParam();
  EXPECT_EQ(shown(a.request), table(a.weights, a.sum, a.length));
}

// The requests answered in closed form; the last two field values follow
// from the exact weights, except the residues of a derivative's sum.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, Answers,
    testing::Values(
        Answer{{5, 3, 0, 2}, {"-.08571", ".34286", ".48571", ".34286", "-.08571"},
               "  1.0000    ", "  .69693    "},
        Answer{{4, 5, 0, 0}, {"-1.00000", "4.00000", "-6.00000", "4.00000"},
               "  1.0000    ", "  8.3066    "},
        Answer{{5, 3, 0, 0}, {".00000", ".00000", "1.00000", ".00000", ".00000"},
               "  1.0000    ", "  1.0000    "},
        Answer{{5, 1, 0, 1}, {".98571", ".05714", "-.08571", ".05714", "-.01429"},
               "  1.0000    ", "  .99283    "},
        Answer{{7, 4, 0, 2}, {".02165", "-.12987", ".32468", ".56710", ".32468", "-.12987", ".02165"},
               "  1.0000    ", "  .75306    "},
        Answer{{5, 3, 1, 2}, {"-.20000", "-.10000", ".00000", ".10000", ".20000"},
               "-2.02616E-15", "  .31623    "},
        Answer{{5, 3, 2, 1}, {".28571", "-.14286", "-.28571", "-.14286", ".28571"},
               " 1.66533E-15", "  .53452    "},
        Answer{{5, 5, -1, 0}, {".07778", ".35556", ".13333", ".35556", ".07778"},
               "  1.0000    ", "  .53171    "},
        Answer{{3, 0, -1, 0}, {"-1.91667", "1.33333", "-.41667"}, " -1.0000    ", "  2.3717    "},
        Answer{{3, -1, -1, 0}, {"-6.33333", "6.66667", "-2.33333"}, " -2.0000    ", "  9.4868    "}));

// Twenty points: the rounding of the power basis shows in the fifth decimal
// (the exact answer is the unit vector at point 10: S(9), S(10), S(11) and
// the sum are the known figures, the rest is what the same arithmetic
// gives), and far outside the points it swamps the constant fit, whose exact
// weights are all .05000.
INSTANTIATE_TEST_SUITE_P(
    TwentyPoints, Answers,
    testing::Values(
        Answer{{20, 10, 0, 0},
               {".00000", ".00000", ".00000", ".00000", ".00001", "-.00001", "-.00002",
                "-.00003", "-.00007", ".99997", ".00006", ".00002", "-.00005", "-.00003",
                "-.00000", "-.00000", ".00000", ".00000", ".00000", ".00000"},
               "  .99984    ", "  .99997    "},
        Answer{{20, 30, 0, 19}, std::vector<std::string>(20, "-.87082"), " -17.416    ",
               "  3.8944    "}));

// A request that the engine refuses shows the error line; the table still
// follows, with the weights that the engine left untouched.
TEST_F(Report, EngineFailureShowsTheErrorLineAndTheTable) {
  shown({5, 3, 0, 0});
  clear_screen();
  Rows expected = table({".00000", ".00000", "1.00000", ".00000", ".00000"}, "  1.0000    ",
                        "  1.0000    ");
  expected.insert(expected.begin(), "ERROR: 1");
  EXPECT_EQ(shown({5, 3, 0, 5}), expected);
}

// Nothing of one report carries into the next: the sums start again at zero.
TEST_F(Report, EachReportStartsAfresh) {
  shown({20, 30, 0, 19});
  clear_screen();
  EXPECT_EQ(shown({4, 5, 0, 0}),
            table({"-1.00000", "4.00000", "-6.00000", "4.00000"}, "  1.0000    ", "  8.3066    "));
}

// The closing figures with the roundings they are defined by, each vector
// telling one rule apart from a near miss. Of the printed lines only a
// derivative's residue shows one of them (5 3 1 2 above: running sums kept
// in the extended format read -2.04708E-15 there); no request prints a
// magnitude that depends on any, so they are checked bit for bit here.
TEST(Sums, EachStepInTheExtendedFormatEachRunningSumStoredAsADouble) {
  const struct {
    const char* rule;
    std::vector<double> S;
    double SUMS;
    double VMAG;
  } cases[] = {
      {"the sum in the extended format, then to a double: 1 + 2^-53 + 2^-105 rounds "
       "twice to 1 (in doubles at once, to 1 + 2^-52)",
       {1.0, 0x1p-53 + 0x1p-105}, 1.0, 1.0},
      {"each running sum stored: 1 + 2^-60 is stored as 1 before -1 is added",
       {1.0, 0x1p-60, -1.0}, 0.0, 0x1.6a09e667f3bcdp+0},
      {"the square not rounded on its own (rounded, the length is one unit more)",
       {0x1.6b2ddc59760dp-1, 0x1.3ff1722c566a5p-1}, 0x1.558fa742e63bap+0, 0x1.e401c62d99e35p-1},
      {"the root in the extended format, then to a double (in doubles, one unit more)",
       {0x1.1a4737eb1f57bp-1, 0x1.52a0393ea4245p-1}, 0x1.3673b894e1be0p+0, 0x1.b8d98649ef414p-1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    const Sums sums = sums_of(c.S.data(), static_cast<std::int16_t>(c.S.size()));
    EXPECT_EQ(sums.SUMS, c.SUMS) << std::hexfloat << sums.SUMS;
    EXPECT_EQ(sums.VMAG, c.VMAG) << std::hexfloat << sums.VMAG;
  }
}

}  // namespace
}  // namespace talmo::dialogue
