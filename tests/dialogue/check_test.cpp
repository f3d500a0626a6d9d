#include "check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "screen/pc.h"
#include "screen/writer.h"
#include "support/screen.h"

namespace talmo::dialogue {

void PrintTo(const Request& r, std::ostream* out) {
  *out << "{" << r.NP << ", " << r.NI << ", " << r.ND << ", " << r.NS << "}";
}

namespace {

constexpr std::string_view INPUT_ERROR = "input error (hit RETURN to quit)";
constexpr std::string_view NP_TOO_LARGE = "NP can be no larger than 20";

// A request checked on a screen of its own.
class Check : public testing::Test {
 protected:
  // Checks the typed text as the loop hands it over: 80 characters, blank padded.
  std::optional<Request> check(std::string_view typed) {
    std::fill(std::begin(LINE_), std::end(LINE_), ' ');
    std::copy_n(typed.begin(), std::min<std::size_t>(typed.size(), 80), LINE_);
    bells_before_ = pc_.bells();
    return check_request(LINE_, screen_);
  }

  // The row above the cursor, without its trailing blanks.
  std::string row_above_cursor() const {
    return support::trimmed(support::row_text(pc_, support::cursor(pc_).first - 1));
  }

  int bells_since_check() const { return pc_.bells() - bells_before_; }

  char LINE_[80];

 private:
  screen::Pc pc_;
  screen::Writer screen_{pc_};
  int bells_before_ = 0;
};

TEST_F(Check, RoundsHalfwayAwayFromZeroAndAccepts) {
  const struct {
    std::string_view typed;
    Request request;
  } cases[] = {
      {"5 2.5 0 0", {5, 3, 0, 0}},
      {"5 -2.5 0 0", {5, -3, 0, 0}},
      {"5 2.4999 0 0", {5, 2, 0, 0}},
      {"5 0.5 0 0", {5, 1, 0, 0}},
      {"5 -0.4 0 0", {5, 0, 0, 0}},
      {"19.6 1 0 0", {20, 1, 0, 0}},
      {"4.5 2.5 0.4 0.6", {5, 3, 0, 1}},
      {"1.5 1 0 0", {2, 1, 0, 0}},
      // The largest float below one half must not become 1 through x + 0.5.
      {"5 0.49999997 0 0", {5, 0, 0, 0}},
      {"5 3 0 2", {5, 3, 0, 2}},
      {"5", {5, 0, 0, 0}},
      {"5 3 4 4", {5, 3, 4, 4}},
      {"2 1 1 1", {2, 1, 1, 1}},
      {"20 -300 -1 0", {20, -300, -1, 0}},
      {"20 32767.4 0 0", {20, 32767, 0, 0}},
      {"20 -32768.4 0 0", {20, -32768, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.typed << '"');
    EXPECT_EQ(check(c.typed), c.request);
    EXPECT_EQ(bells_since_check(), 0);
  }
}

TEST_F(Check, ShowsTheMessageOfTheFirstFailingCheckThenTheBell) {
  const struct {
    std::string_view typed;
    std::string_view message;
  } cases[] = {
      {"abc", INPUT_ERROR},
      {"5 3 0 1e39", INPUT_ERROR},
      {"1 3 -5 -5", "NP must be at least 2"},
      {"-7", "NP must be at least 2"},
      {"21 3 -5 -5", NP_TOO_LARGE},
      {"100 1 0 0", NP_TOO_LARGE},
      {"20.5 1 0 0", NP_TOO_LARGE},
      {"5 3 -2 -1", "ND must be at least -1"},
      {"5 3 5 -1", "ND must be less than NP"},
      {"5 3 0 -1", "NS must be at least 0"},
      {"5 3 0 5", "NS must be less than NP"},
      // NP, ND and NS beyond the whole numbers are held at the nearest end.
      {"1e6 1 0 0", NP_TOO_LARGE},
      {"4e38 1 0 0", NP_TOO_LARGE},
      {"-4e38 1 0 0", "NP must be at least 2"},
      {"5 1 -1e6 0", "ND must be at least -1"},
      {"5 1 1e6 0", "ND must be less than NP"},
      {"5 1 0 -4e38", "NS must be at least 0"},
      {"5 1 0 32767.5", "NS must be less than NP"},
      // An NI beyond them is an input error, found while rounding, before
      // the checks of NP.
      {"1 1e6 0 0", INPUT_ERROR},
      {"5 32767.5 0 0", INPUT_ERROR},
      {"5 -32768.5 0 0", INPUT_ERROR},
      {"5 -4e38 0 0", INPUT_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.typed << '"');
    EXPECT_EQ(check(c.typed), std::nullopt);
    EXPECT_EQ(row_above_cursor(), c.message);
    EXPECT_EQ(bells_since_check(), 1);
  }
}

TEST_F(Check, ComposesTheLimitOfNpInLine) {
  EXPECT_EQ(check("21 1 0 0"), std::nullopt);
  EXPECT_EQ(row_above_cursor(), NP_TOO_LARGE);
  EXPECT_EQ(std::string_view(LINE_, 80), std::string(NP_TOO_LARGE) + "<" + std::string(52, ' '));
}

}  // namespace
}  // namespace talmo::dialogue
