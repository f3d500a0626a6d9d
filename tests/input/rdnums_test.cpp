/*
 * Checks what RDNUMS gives back for a text of NCHAR characters: the 32-bit values, NUSED, IERR and
 * NVALS. A table row goes through expect_read, which has read make the call on a padded copy of
 * the text and then compares the values by bit pattern. The elements hold a marker before the
 * call, so that a wanted element left unwritten and a write past the end both show. Two tests call
 * RDNUMS directly, because read's sizing of its buffers does not suit their arguments.
 */
#include "input/rdnums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace talmo::input {
namespace {

// Expected values are given as bits where the reader's own rounding matters: 0.001 must come out
// as 0x3A83126E, one step below the float nearest to it, which a decimal literal would give.
constexpr float X(std::uint32_t bits) { return std::bit_cast<float>(bits); }
constexpr std::uint32_t bits_of(float x) { return std::bit_cast<std::uint32_t>(x); }

// A value no call may write: it shows an element left alone.
constexpr std::uint32_t UNTOUCHED = 0x7FC0DEADu;
constexpr int GUARD = 4;

// The values are kept as bits because UNTOUCHED is a NaN, which compares unequal even to itself,
// and because 0 and -0 compare equal as floats.
struct Result {
  std::vector<std::uint32_t> vals;  // the n wanted elements, as bit patterns
  std::int16_t nused;
  std::int16_t ierr;
  std::int16_t nvals;
  bool guard_intact;  // the elements after n
};

// Calls the reader with exactly NCHAR characters of text (padded with blanks)
// and n elements followed by guard elements.
Result read(std::string_view text, int nchar, std::int16_t nvals) {
  std::string buffer(text);
  // Also cuts a text longer than nchar, so the buffer is exactly as long as NCHAR says.
  buffer.resize(static_cast<std::size_t>(nchar), ' ');
  // The sign of NVALS does not change the number wanted: 4 and -4 both give 4 elements and 4
  // guards.
  const int n = nvals < 0 ? -nvals : nvals;
  std::vector<float> vals(static_cast<std::size_t>(n + GUARD), X(UNTOUCHED));
  const std::int16_t NCHAR = static_cast<std::int16_t>(nchar);
  // NUSED and IERR start at -1, so a call that leaves them unset fails the comparison. NVALS goes
  // in as the request and is overwritten by the answer.
  Result r{{}, -1, -1, nvals, true};
  RDNUMS(buffer.data(), NCHAR, r.nused, vals.data(), r.nvals, r.ierr);
  for (int k = 0; k < n + GUARD; ++k) {
    const std::uint32_t b = bits_of(vals[static_cast<std::size_t>(k)]);
    if (k < n) {
      r.vals.push_back(b);
    } else if (b != UNTOUCHED) {
      r.guard_intact = false;
    }
  }
  return r;
}

std::vector<std::uint32_t> patterns(const std::vector<float>& vals) {
  std::vector<std::uint32_t> out;
  for (float v : vals) out.push_back(bits_of(v));
  return out;
}

// A positive NVALS comes back as it was; a negative one comes back as the number of values read,
// so "5 3" with -4 gives 2.
struct Case {
  std::string_view text;
  int nchar;
  std::int16_t nvals;
  std::vector<float> vals;
  std::int16_t nused;
  std::int16_t ierr;
  std::int16_t nvals_after;
};

// count times value, then zeros up to n elements.
std::vector<float> repeated(float value, std::size_t count, std::size_t n) {
  // count must not exceed n, since fill_n does not check the vector's end.
  std::vector<float> v(n, 0.0f);
  std::fill_n(v.begin(), count, value);
  return v;
}

// The call of a case gives its values, NUSED, IERR and NVALS, and leaves
// the elements after the n wanted alone.
void expect_read(const Case& c) {
  SCOPED_TRACE(testing::Message() << '"' << c.text << "\" NCHAR " << c.nchar << " NVALS " << c.nvals);
  const Result r = read(c.text, c.nchar, c.nvals);
  EXPECT_EQ(r.vals, patterns(c.vals));
  EXPECT_EQ(r.nused, c.nused);
  EXPECT_EQ(r.ierr, c.ierr);
  EXPECT_EQ(r.nvals, c.nvals_after);
  EXPECT_TRUE(r.guard_intact);
}

TEST(Rdnums, ReadsTheListsOfTheEdgeCaseTable) {
  // NUSED stops at the last value wanted, 7 for "5 3 1 2 9" with 4 values, and is the whole NCHAR
  // when the text runs out first. A repetition count takes further digits while it is at most 10:
  // "109*2" goes 1, 10, 109, but "123*4" stops at 12. The separator before an empty repetition
  // matters too: "5,2*,3" gives 5, 0, 0, 0, while "5 2*,3" keeps the count for the 3 and gives 5,
  // 3, 3, 0.
  const Case cases[] = {
      {"5 3 1 2", 80, 4, {5, 3, 1, 2}, 7, 0, 4},
      {"5,3,1,2", 80, 4, {5, 3, 1, 2}, 7, 0, 4},
      {"5,,1,2", 80, 4, {5, 0, 1, 2}, 6, 0, 4},
      {"2*3 1 0", 80, 4, {3, 3, 1, 0}, 7, 0, 4},
      {"5 3", 80, 4, {5, 3, 0, 0}, 80, 0, 4},
      {"5 3", 80, -4, {5, 3, 0, 0}, 80, 0, 2},
      {"1.5e1 3 -1 0", 80, 4, {15, 3, -1, 0}, 12, 0, 4},
      {"abc", 80, 4, {0, 0, 0, 0}, 0, 1, 4},
      {"", 80, -4, {0, 0, 0, 0}, 80, 1, 0},
      {",", 80, -4, {0, 0, 0, 0}, 80, 0, 1},
      {",,5", 80, -4, {0, 0, 5, 0}, 80, 0, 3},
      {"5 3 1 2 9", 80, 4, {5, 3, 1, 2}, 7, 0, 4},
      {"#1:2=3,4", 80, 4, {1, 2, 3, 4}, 8, 0, 4},
      {"5 :: 3", 80, -4, {5, 0, 0, 0}, 3, 1, 1},
      {"5x 3", 80, -4, {5, 0, 0, 0}, 1, 1, 1},
      {"5\t3", 80, -4, {5, 0, 0, 0}, 1, 1, 1},
      {"1 e5", 80, -4, {1, 0, 0, 0}, 80, 0, 1},
      {"5-3", 80, -4, {5, -3, 0, 0}, 80, 0, 2},
      {"1e 5", 80, -4, {1, 5, 0, 0}, 80, 0, 2},
      {".-5", 80, -4, {-0.5f, 0, 0, 0}, 80, 0, 1},
      {"1.2.3", 80, -4, {X(0x3F99999A), X(0x3E99999A), 0, 0}, 80, 0, 2},
      {"1e.5", 80, -4, {100000, 0, 0, 0}, 80, 0, 1},
      {"+-5", 80, -4, {0, 0, 0, 0}, 1, 1, 0},
      {"1e38", 80, 1, {X(0x7E967699)}, 4, 0, 1},
      {"1e39", 80, 4, {0, 0, 0, 0}, 4, 1, 4},
      {"1e-38", 80, 1, {X(0x006CE3EE)}, 5, 0, 1},
      {"0.00001e-38", 80, 1, {X(0x00000047)}, 11, 0, 1},
      {"0*5", 80, -4, {0, 0, 0, 0}, 2, 1, 0},
      {"-2*3", 80, -4, {0, 0, 0, 0}, 3, 1, 0},
      {"2*", 80, -4, {0, 0, 0, 0}, 80, 1, 0},
      {"5 2*", 80, -4, {5, 0, 0, 0}, 80, 0, 1},
      {"2*,5", 80, 4, {0, 0, 0, 5}, 4, 0, 4},
      {"5,2*,3", 80, 4, {5, 0, 0, 0}, 4, 0, 4},
      {"5 2*,3", 80, 4, {5, 3, 3, 0}, 80, 0, 4},
      {"9*1", 80, 4, {1, 1, 1, 1}, 3, 0, 4},
      {"2*3*4", 80, 4, {3, 3, 0, 0}, 4, 1, 4},
      {"123*4", 80, -20, repeated(4, 12, 20), 80, 0, 12},
      {"3*2", 80, 1, {3}, 1, 0, 1},
      {"*3", 80, 1, {0}, 0, 1, 1},
      {"-0", 80, 1, {X(0x80000000)}, 2, 0, 1},
      {"0.001", 80, 1, {X(0x3A83126E)}, 5, 0, 1},
      {"811237259", 80, 1, {X(0x4E4169FF)}, 9, 0, 1},
      {"5 3", 3, -4, {5, 3, 0, 0}, 3, 0, 2},
      // The repetition count and the separator across "*".
      {"1.5*3", 80, -4, {3, 0, 0, 0}, 80, 0, 1},
      {"2e1*3", 80, -4, {3, 3, 0, 0}, 80, 0, 2},
      {"+2*3", 80, -4, {3, 3, 0, 0}, 80, 0, 2},
      {"2*-3", 80, -4, {-3, -3, 0, 0}, 80, 0, 2},
      {"1000*7", 80, 4, {7, 7, 7, 7}, 6, 0, 4},
      {"109*2", 80, -110, repeated(2, 109, 110), 80, 0, 109},
      // Fraction digits weighted with the unrounded tenth.
      {"0.9 .05", 80, -4, {X(0x3F666666), X(0x3D4CCCCD), 0, 0}, 80, 0, 2},
      {"- 5", 80, -4, {-5, 0, 0, 0}, 80, 0, 1},
      {"1e+2 1d-1", 80, -4, {100, X(0x3DCCCCCD), 0, 0}, 80, 0, 2},
      {"1E+2 1D-1 2E1 3D0", 80, -4, {100, X(0x3DCCCCCD), 20, 3}, 17, 0, 4},
      {"1e2-3", 80, -4, {100, -3, 0, 0}, 80, 0, 2},
      {"5 3", 80, -1, {5}, 1, 0, 1},
  };
  for (const Case& c : cases) expect_read(c);
}

TEST(Rdnums, FailsAtOnceWithoutTouchingVals) {
  struct Call {
    int nchar;
    std::int16_t nvals;
    std::int16_t nvals_after;
  };
  // Called without read, which would turn the NCHAR of -5 into an enormous buffer size. The text
  // is a valid list, so the failure comes from the counts alone.
  for (const Call c : {Call{80, 0, 0}, Call{0, -4, 0}, Call{0, 4, 4}, Call{-5, -4, 0}}) {
    SCOPED_TRACE(testing::Message() << "NCHAR " << c.nchar << " NVALS " << c.nvals);
    const char text[] = "5 3 1 2";
    float vals[4] = {X(UNTOUCHED), X(UNTOUCHED), X(UNTOUCHED), X(UNTOUCHED)};
    const std::int16_t NCHAR = static_cast<std::int16_t>(c.nchar);
    std::int16_t nused = -1, ierr = -1, nvals = c.nvals;
    RDNUMS(text, NCHAR, nused, vals, nvals, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(nused, 0);
    EXPECT_EQ(nvals, c.nvals_after);
    for (float v : vals) EXPECT_EQ(bits_of(v), UNTOUCHED);
  }
}

TEST(Rdnums, NothingCarriesOverFromOneCallToTheNext) {
  // The first call ends with a repetition still pending.
  EXPECT_EQ(read("5 2*", 80, 4).vals, patterns({5, 0, 0, 0}));
  // A count of 2 left over from the call before would give 7, 7, 0, 0 here.
  EXPECT_EQ(read("7", 80, 4).vals, patterns({7, 0, 0, 0}));
}

TEST(Rdnums, ValuesBeyondThe32BitRangeBecomeInfinities) {
  constexpr float INF = std::numeric_limits<float>::infinity();
  // Overflow is no error here, unlike the exponent of "1e39", which the table above expects to be
  // refused. The 39 nines with e-5 stand for about -1e34, which a float can hold, but the digits
  // overflow before the exponent is applied and the result stays infinite.
  const Case cases[] = {
      {"4e38", 80, -2, {INF, 0}, 80, 0, 1},
      {"-4e38 1", 80, -2, {-INF, 1}, 7, 0, 2},
      {"3.4028233e38", 80, 1, {X(0x7F7FFFFF)}, 12, 0, 1},
      {"3.4028234e38", 80, 1, {INF}, 12, 0, 1},
      {"999999999999999999999999999999999999999", 80, 1, {INF}, 39, 0, 1},
      {"-999999999999999999999999999999999999999e-5", 80, 1, {-INF}, 43, 0, 1},
      {"2*4e38", 80, 2, {INF, INF}, 6, 0, 2},
  };
  for (const Case& c : cases) expect_read(c);
}

TEST(Rdnums, FieldsOfMoreThan127DigitsStillRead) {
  // 256 mantissa digits: a count that wrapped would take the "-" for a sign.
  const std::string digits = std::string(255, '0') + "5";
  const std::string text = digits + "-3 " + std::string(300, '9');
  const Result r = read(text, static_cast<int>(text.size()), -4);
  EXPECT_EQ(r.vals, patterns({5, -3, std::numeric_limits<float>::infinity(), 0}));
  EXPECT_EQ(r.ierr, 0);
  EXPECT_EQ(r.nvals, 3);
  EXPECT_EQ(r.nused, static_cast<std::int16_t>(text.size()));

  // The fraction is about 1e-201, far below the least positive float: it reads as 0 without ending
  // the list, and the 7 still follows.
  const std::string fraction = "0." + std::string(200, '0') + "1 7";
  EXPECT_EQ(read(fraction, static_cast<int>(fraction.size()), 2).vals, patterns({0, 7}));
}

TEST(Rdnums, ReadsTheLongestText) {
  constexpr int LONGEST = std::numeric_limits<std::int16_t>::max();
  // The only value sits in the last character that a 16-bit NCHAR can reach, so NUSED must arrive
  // at 32767 without wrapping.
  const std::string seven = std::string(LONGEST - 1, ' ') + "7";
  Result r = read(seven, LONGEST, -4);
  EXPECT_EQ(r.vals, patterns({7, 0, 0, 0}));
  EXPECT_EQ(r.nused, LONGEST);
  EXPECT_EQ(r.nvals, 1);

  r = read("", LONGEST, -4);
  EXPECT_EQ(r.ierr, 1);
  EXPECT_EQ(r.nused, LONGEST);
}

TEST(Rdnums, MinusNvalsOfTheLowestWholeNumberAsksFor32767Values) {
  constexpr int MOST = 32767;
  // The negative of -32768 does not fit in 16 bits, and 32767 values are expected instead. read
  // would count 32768 as wanted, so the call is made here, with one guard element after the 32767.
  std::vector<float> vals(MOST + 1, X(UNTOUCHED));
  const char text[] = "32767*1";
  const std::int16_t NCHAR = 7;
  std::int16_t nused = 0, ierr = 0, nvals = std::numeric_limits<std::int16_t>::min();
  RDNUMS(text, NCHAR, nused, vals.data(), nvals, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(nvals, 32);  // the count stops growing past 10
  // The 32 ones are followed by zeros up to the last wanted element.
  EXPECT_EQ(bits_of(vals[MOST - 1]), 0u);
  EXPECT_EQ(bits_of(vals[MOST]), UNTOUCHED);
}

}  // namespace
}  // namespace talmo::input
