// The lists of values of talmo table: what each gives, and what is refused.
#include "ranges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "status.h"

namespace talmo::cli {
namespace {

// The values a list gives for "all" standing for first..last.
std::vector<std::string> values(const std::string& text, long first = 1, long last = 3) {
  std::vector<std::string> taken;
  List::read("--ni", text, true).each(first, last, [&](const std::string& value) {
    taken.push_back(value);
    return true;
  });
  return taken;
}

TEST(List, GivesItsItemsInOrder) {
  using Values = std::vector<std::string>;
  EXPECT_EQ(values("5"), Values{"5"});
  EXPECT_EQ(values("-2..1,7/2,10.5"), (Values{"-2", "-1", "0", "1", "7/2", "10.5"}));
  EXPECT_EQ(values("all,0", 1, 4), (Values{"1", "2", "3", "4", "0"}));
  EXPECT_EQ(values("all", -1, 1), (Values{"-1", "0", "1"}));
  // The largest end of a range is reached without running past it.
  EXPECT_EQ(values("9223372036854775806..9223372036854775807"),
            (Values{"9223372036854775806", "9223372036854775807"}));
}

TEST(List, StopsWhenTheTakerSaysSo) {
  int taken = 0;
  const bool finished =
      List::read("--ni", "1..1000000000", false).each(0, 0, [&](const std::string&) {
        return ++taken < 3;
      });
  EXPECT_FALSE(finished);
  EXPECT_EQ(taken, 3);
}

TEST(List, KnowsItsLowestValueItsEndsAndWhetherItIsOne) {
  const List list = List::read("--ns", "4,2..7,all", true);
  EXPECT_EQ(list.lowest(0), 0);
  EXPECT_EQ(List::read("--ns", "4,2..7", true).lowest(0), 2);
  EXPECT_EQ(list.ends(), (std::vector<std::string>{"4", "2", "7"}));
  EXPECT_FALSE(list.single());
  EXPECT_TRUE(List::read("--np", "5", false).single());
}

TEST(List, RefusesWhatIsNotAList) {
  const struct {
    const char* text;
    bool all;
    const char* message;
  } cases[] = {
      {"", true, "--nd: an empty item in "},
      {"1,,2", true, "--nd: an empty item in 1,,2"},
      {"3..1", true, "--nd: the range 3..1 runs downwards"},
      {"1.5..3", true, "--nd: a range A..B runs over whole numbers, not 1.5..3"},
      {"1..x", true, "--nd: a range A..B runs over whole numbers, not 1..x"},
      {"all", false, "--nd takes no \"all\": list the values, such as 5..25"},
  };
  for (const auto& c : cases) {
    try {
      List::read("--nd", c.text, c.all);
      ADD_FAILURE() << c.text << " was read";
    } catch (const UsageError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace talmo::cli
