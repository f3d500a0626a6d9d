// How a line of requests falls into values, and which lines hold none.
#include "request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talmo::cli {
namespace {

struct Split {
  std::string line;
  std::vector<std::string> values;
};

class SplitValues : public testing::TestWithParam<Split> {};

TEST_P(SplitValues, GivesTheValuesBetweenTheSeparators) {
  const Split& split = GetParam();
  const std::vector<std::string_view> values = split_values(split.line);
  EXPECT_EQ(std::vector<std::string>(values.begin(), values.end()), split.values) << split.line;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SplitValues,
    testing::Values(Split{"5 3 0 2", {"5", "3", "0", "2"}},
                    Split{"\t 5\t3  0 2 \t", {"5", "3", "0", "2"}},
                    Split{"5,3:0=2#1", {"5", "3", "0", "2", "1"}},
                    Split{"5 , 3 :0= 2", {"5", "3", "0", "2"}},
                    // Two separators in a row, or one at either end, leave an empty value.
                    Split{"5,,0", {"5", "", "0"}}, Split{"5, ,0", {"5", "", "0"}},
                    Split{",5", {"", "5"}}, Split{"5 2,", {"5", "2", ""}},
                    // Anything else belongs to a value, for the value's reader to refuse.
                    Split{"5;3 2*3 -x", {"5;3", "2*3", "-x"}},
                    Split{std::string("5\0 3", 4), {std::string("5\0", 2), "3"}}, Split{"", {}},
                    Split{"   ", {}}));

TEST(HoldsNoRequest, ABlankLineOrAComment) {
  for (const char* line : {"", "   ", "\t", "#", "# NP NI ND NS", "  \t# 5 3 0 2"})
    EXPECT_TRUE(holds_no_request(line)) << line;
  for (const char* line :
       {"5 3 0 2 # a comment after a request is a fifth value", "x", ",", "\x1a"})
    EXPECT_FALSE(holds_no_request(line)) << line;
}

}  // namespace
}  // namespace talmo::cli
