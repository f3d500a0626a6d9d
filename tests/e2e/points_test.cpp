// talmo weights at abscissae of any spacing and with standard deviations:
// the classical three-point derivative of an uneven grid, a weighted fit, a
// batch whose requests leave NP out, and what is refused.
#include <gtest/gtest.h>

#include "e2e/invocation.h"

namespace talmo::e2e {
namespace {

// Runs talmo weights with chosen abscissae and standard deviations and compares what it prints,
// its messages and its exit status with texts written out in full. A case is one Invocation in the
// table below, handed by the single test body to expect_invocation, so a new case needs a new
// entry and no new code. Answered requests end with status 0, options that are wrong in themselves
// or contradict one another with 2 and the usage_error text, and requests or samples refused for
// their content with 3 and a plain message.
class PointsCommandLine : public testing::TestWithParam<Invocation> {};

TEST_P(PointsCommandLine, GivesItsOutputMessagesAndStatus) { expect_invocation(GetParam()); }

// Holds its own line end, so the expected rows are appended straight after it. A row repeats the
// request, then gives the sample counted from 1 and its weight as a decimal and as a fraction:
// 4,0.5,1,1,1,-0.7,-7,10 says that the first weight is -7/10.
const std::string CSV_HEADER = "np,ni,nd,ns,i,weight,numerator,denominator\n";

// The first case has h1 = 0.1 and h2 = 0.3, so its first weight is -0.3/(0.1 * 0.4) = -7.5 =
// -45/6, and the squared norm is (2025 + 1600 + 25)/36 = 1825/18. In the batch NP is 4, the count
// of abscissae; the bad second line costs status 3 but leaves the first answer in the output. Too
// few standard deviations give 2 when --at already fixes the count, but 3 when they disagree with
// the request's NP.
INSTANTIATE_TEST_SUITE_P(
    Weights, PointsCommandLine,
    testing::Values(
        // f'(x0) from x0 - h1, x0, x0 + h2: (-h2/(h1(h1 + h2)), (h2 - h1)/(h1 h2), h1/(h2(h1 + h2))).
        Invocation{"the first derivative of three uneven points",
                   {"weights", "--exact", "--at", "1.9,2,2.3", "2", "1", "0"},
                   "",
                   "NP 3, NI 2, ND 1, NS 0 (degree 2), at 1.9,2,2.3\n(-45, 40, 5)/6\nsum   0\n"
                   "norm  10.069204977995478 (squared 1825/18)\nexact to degree 2\n",
                   "",
                   0},
        Invocation{"a fit weighted by 1/σ², the degree given",
                   {"weights", "--exact", "--at", "0,1,3,4", "--sigma", "1,1,1,9", "--degree", "2",
                    "0.5", "1"},
                   "",
                   "NP 4, NI 0.5, ND 1, NS 1 (degree 2), at 0,1,3,4, sigma 1,1,1,9\n"
                   "(-29, 28, 2, -1)/30\nsum   0\nnorm  1.3457752825457567 (squared 163/90)\n"
                   "exact to degree 2\n",
                   "",
                   0},
        Invocation{"requests from standard input leave NP out",
                   {"weights", "--format", "csv", "--at", "0,1,3,4"},
                   "0.5 1 1\n7 0\n",
                   CSV_HEADER +
                       "4,0.5,1,1,1,-0.7,-7,10\n4,0.5,1,1,2,0.4,4,10\n4,0.5,1,1,3,0.6,6,10\n"
                       "4,0.5,1,1,4,-0.3,-3,10\n",
                   "talmo: line 2: NS is missing (a request is NI ND NS)\n",
                   3},
        Invocation{"abscissae that repeat",
                   {"weights", "--at", "0,0.1,0.3,0.30,1.5", "0.5", "0", "2"},
                   "",
                   "",
                   "talmo: the abscissae t(3) and t(4) are equal: they must be distinct\n",
                   3},
        Invocation{"one abscissa",
                   {"weights", "--at", "5", "1", "0", "0"},
                   "",
                   "",
                   usage_error("talmo weights", "--at must give from 2 to 10001 abscissae, not 1"),
                   2},
        Invocation{"a spacing beside the abscissae",
                   {"weights", "--at", "0,1", "--spacing", "2", "0.5", "0", "0"},
                   "",
                   "",
                   usage_error("talmo weights",
                               "--spacing is meaningless beside --at: the abscissae place the samples"),
                   2},
        Invocation{"a standard deviation of zero",
                   {"weights", "--sigma", "1,2,0", "3", "2", "0", "1"},
                   "",
                   "",
                   usage_error("talmo weights", "--sigma's value 3 must be greater than 0, not 0"),
                   2},
        Invocation{"standard deviations too few for the abscissae",
                   {"weights", "--at", "0,1,2", "--sigma", "1,2", "1", "0", "1"},
                   "",
                   "",
                   usage_error("talmo weights", "--sigma must give one value a sample: --at gives 3, --sigma 2"),
                   2},
        Invocation{"standard deviations too few for NP",
                   {"weights", "--sigma", "1,2", "3", "2", "0", "1"},
                   "",
                   "",
                   "talmo: there must be NP = 3 fit weights, not 2\n",
                   3},
        Invocation{"abscissae under --faithful",
                   {"weights", "--faithful", "--at", "0,1", "1", "0", "0"},
                   "",
                   "",
                   usage_error("talmo weights", "--faithful takes no --at or --sigma: the dialogue's "
                                                "points are 1..NP, unweighted"),
                   2}));

}  // namespace
}  // namespace talmo::e2e
