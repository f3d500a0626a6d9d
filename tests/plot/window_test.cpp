/*
 * Checks how a request is carried over to a window of another size, and how a request and its
 * compared windows become one picture. The evaluation point is moved in exact rationals, so the
 * expected values are fractions compared for equality. A picture holds the request's own window
 * first and the compared ones in the order given; if one of them has no drawable weights, there is
 * no picture but an error text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plot/plot.h"
#include "plot/weights.h"

namespace talmo::plot {
namespace {

// Samples count from 1, so inside the window the place is (x - 1) / (NP - 1): 4 of 11 is 3/10, and
// 1 + 3/10 * 20 = 7 of 21. Outside, the distance to the nearer end is kept in samples and not
// scaled: 12 of 11 becomes 22 of 21, where scaling would give 23.
TEST(ComparedRequest, KeepsThePlaceInTheWindow) {
  struct Case {
    int np;
    const char* x;
    int np2;
    const char* x2;
  } const cases[] = {
      {11, "6", 21, "11"},    // the centre
      {11, "11", 31, "31"},   // the last sample
      {11, "1", 31, "1"},     // the first
      {11, "4", 21, "7"},     // three tenths of the way
      {5, "2", 8, "11/4"},
      {11, "12", 21, "22"},   // one sample beyond the end
      {11, "-2", 21, "-2"},   // three before the start
      {11, "6", 5, "3"},      // a smaller window
  };
  for (const Case& c : cases) {
    exact::Request request = testing::request_of({c.np, c.x, 1, 2, "0.5"});
    // The comparison replaces NP and the degree; the derivative order and the spacing come from
    // the request.
    const exact::Request compared = compared_request(request, {c.np2, 3});
    EXPECT_EQ(compared.x, *exact::parse_rational(c.x2)) << c.x << " of " << c.np << " in " << c.np2;
    EXPECT_EQ(compared.np, c.np2);
    EXPECT_EQ(compared.degree, 3);
    EXPECT_EQ(compared.nd, 1);
    EXPECT_EQ(compared.spacing, mpq_class(1, 2));
  }
}

// The ends follow the same rule as a point, so 1..11 becomes 1..21, and the mean flag goes along.
TEST(ComparedRequest, MovesBothEndsOfAnInterval) {
  exact::Request request = testing::request_of({11, "1", 0, 2});
  request.interval = exact::Interval{1, 11, true};
  const exact::Request compared = compared_request(request, {21, 2});
  ASSERT_TRUE(compared.interval.has_value());
  EXPECT_EQ(compared.interval->a, 1);
  EXPECT_EQ(compared.interval->b, 21);
  EXPECT_TRUE(compared.interval->mean);
}

TEST(MakePicture, TheRequestFirstThenEachComparedWindow) {
  exact::Tables tables;
  const std::vector<Comparison> compared{{21, 2}, {31, 2}};
  const Made made = make_picture(testing::request_of({11, "6", 0, 2}), compared, tables);
  ASSERT_TRUE(made.picture.has_value()) << made.error;
  const std::vector<Window>& windows = made.picture->windows;
  ASSERT_EQ(windows.size(), 3U);
  EXPECT_EQ(windows[0].request.np, 11);
  // The centre 6 of 11 becomes the centre 16 of 31.
  EXPECT_EQ(windows[2].request.x, 16);
  EXPECT_EQ(windows[2].weights.values.size(), 31U);
}

TEST(MakePicture, SaysWhichWindowHasNoWeights) {
  exact::Tables tables;
  const Made bad_request = make_picture(testing::request_of({11, "6", 0, 11}), {}, tables);
  EXPECT_FALSE(bad_request.picture);
  EXPECT_EQ(bad_request.error, "the degree must be from 0 to NP - 1 = 10, not 11");
  // The first comparison is good and the second is not, which shows that one failing window is
  // enough to leave no picture.
  const std::vector<Comparison> compared{{21, 2}, {3, 5}};
  const Made bad_window = make_picture(testing::request_of({11, "6", 0, 2}), compared, tables);
  EXPECT_FALSE(bad_window.picture);
  EXPECT_EQ(bad_window.error,
            "the window of NP 3 and degree 5 to compare: the degree must be from 0 to NP - 1 = 2, not 5");
  // Extrapolated to 1e300 with degree 2, the weights are about 1e600.
  const Made too_large = make_picture(testing::request_of({5, "1e300", 0, 2}), {}, tables);
  EXPECT_FALSE(too_large.picture);
  EXPECT_EQ(too_large.error, "a weight is beyond the doubles' range, too large to draw");
  // At 1e100 the degree 2 weights are near 1e200 and still fit a double; degree 4 brings them near
  // 1e400, so the compared window alone fails and the message names it.
  const std::vector<Comparison> far{{5, 4}};
  const Made too_large_compared =
      make_picture(testing::request_of({5, "1e100", 0, 2}), far, tables);
  EXPECT_FALSE(too_large_compared.picture);
  EXPECT_EQ(too_large_compared.error,
            "the window of NP 5 and degree 4 to compare: a weight is beyond the doubles' range, "
            "too large to draw");
}

}  // namespace
}  // namespace talmo::plot
