// The lists of values of talmo table: what each gives, and what is refused.
#include "ranges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "status.h"

namespace talmo::cli {
namespace {

// Reads any number, as NI is read.
const List::Reader ANY = [](std::string_view text) { return read_ni(text, false); };

List read(const std::string& text, bool all = true) { return List::read("--nd", text, all, ANY); }

// The values a list gives for "all" standing for first..last, their text and
// that their value is the text's.
std::vector<std::string> values(const std::string& text, long first = 1, long last = 3) {
  std::vector<std::string> taken;
  read(text).each(first, last, [&](const Typed& value) {
    taken.push_back(value.text);
    EXPECT_EQ(value.value, read_ni(value.text, false).value) << value.text;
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
  // The minus sign and the dashes that the dialogue takes for "-", in ranges and values.
  EXPECT_EQ(values("\u2212" "2..\u2013" "1,\u2212" "1/2"), (Values{"-2", "-1", "-1/2"}));
  // The largest end of a range is reached without running past it.
  EXPECT_EQ(values("9223372036854775806..9223372036854775807"),
            (Values{"9223372036854775806", "9223372036854775807"}));
}

TEST(List, StopsWhenTheTakerSaysSo) {
  int taken = 0;
  const bool finished =
      read("1..1000000000", false).each(0, 0, [&](const Typed&) {
        return ++taken < 3;
      });
  EXPECT_FALSE(finished);
  EXPECT_EQ(taken, 3);
}

TEST(List, KnowsItsLowestValue) {
  EXPECT_EQ(read("4,2..7,all").lowest(0), 0);
  EXPECT_EQ(read("4,2..7").lowest(0), 2);
  EXPECT_EQ(read("4,-1").lowest(0), -1);
}

// Each single value and each end of a range is checked as the list is read.
TEST(List, ChecksEachValueAndEachEndOnce) {
  std::vector<std::string> checked;
  List::read("--nd", "4,2..7,all,\u22121", true, [&](std::string_view text) {
    checked.emplace_back(text);
    return ANY(text);
  });
  EXPECT_EQ(checked, (std::vector<std::string>{"4", "2", "7", "\u22121"}));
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
      {"0..99999999999999999999", true,
       "--nd: the end 99999999999999999999 of 0..99999999999999999999 is too large"},
      {"1,x", true, "NI must be a number such as 3, -2, 10.5 or 21/2, not x"},
      {"all", false, "--nd takes no \"all\": list the values, such as 5..25"},
  };
  for (const auto& c : cases) {
    try {
      read(c.text, c.all);
      ADD_FAILURE() << c.text << " was read";
    } catch (const UsageError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace talmo::cli
