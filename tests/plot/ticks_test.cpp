/*
 * Runs tables of ranges through the axis and label functions and compares the ticks and texts that
 * come back. A rounded axis moves its ends outward until both are ticks, whereas a fixed axis
 * keeps the ends it was given and may start and stop between ticks. Computed values are compared
 * with EXPECT_DOUBLE_EQ, which forgives a few units in the last place.
 */
#include <gtest/gtest.h>

#include <vector>

#include "chart.h"

namespace talmo::plot {
namespace {

// In the first case -3/35..17/35 is about -0.086..0.486: step 0.2 gives five ticks from -0.2 to
// 0.6, while 0.1 would need seven, more than the five allowed.
TEST(RoundedAxis, WidensToWholeRoundSteps) {
  struct Case {
    double low, high;
    int most;
    double axis_low, axis_high, step;
  } const cases[] = {
      {-3.0 / 35, 17.0 / 35, 5, -0.2, 0.6, 0.2},
      {0, 1 + 1e-15, 6, 0, 1, 0.2},  // rounding noise does not add a step
      {0, 3.14159, 5, 0, 4, 1},
      {0, 0.7, 4, 0, 0.75, 0.25},
      {-250, 1e4, 6, -2500, 1e4, 2500},
      {0, 0, 5, -1, 1, 0.5},  // nothing to span: one unit each way
      {2e-7, 9e-7, 5, 2e-7, 1e-6, 2e-7},
  };
  for (const Case& c : cases) {
    const Axis axis = rounded_axis(c.low, c.high, c.most);
    EXPECT_DOUBLE_EQ(axis.low, c.axis_low) << c.low << ".." << c.high;
    EXPECT_DOUBLE_EQ(axis.high, c.axis_high) << c.low << ".." << c.high;
    EXPECT_DOUBLE_EQ(axis.step, c.step) << c.low << ".." << c.high;
    EXPECT_LE(static_cast<int>(axis.ticks.size()), c.most) << c.low << ".." << c.high;
    EXPECT_DOUBLE_EQ(axis.ticks.front(), axis.low);
    EXPECT_DOUBLE_EQ(axis.ticks.back(), axis.high);
  }
}

// With 0.5..11.5 and at most 8 ticks, step 1 would give eleven, so step 2 leaves 2 to 10.
TEST(FixedAxis, KeepsItsEndsAndTicksInside) {
  struct Case {
    double low, high;
    int most;
    double least_step;
    std::vector<double> ticks;
  } const cases[] = {
      {0, 0.5, 6, 0, {0, 0.1, 0.2, 0.3, 0.4, 0.5}},
      {0.5, 11.5, 8, 1, {2, 4, 6, 8, 10}},
      {0.5, 2.5, 8, 1, {1, 2}},  // whole sample numbers only
      {0, 5, 3, 0, {0, 2, 4}},
      {0, 3.14159, 4, 0, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    const Axis axis = fixed_axis(c.low, c.high, c.most, c.least_step);
    EXPECT_EQ(axis.low, c.low);
    EXPECT_EQ(axis.high, c.high);
    // Fatal, because the loop below indexes both vectors by the expected length.
    ASSERT_EQ(axis.ticks.size(), c.ticks.size()) << c.low << ".." << c.high;
    for (std::size_t i = 0; i < c.ticks.size(); ++i) EXPECT_DOUBLE_EQ(axis.ticks[i], c.ticks[i]) << i;
  }
}

TEST(TickLabel, DecimalsOfTheStep) {
  struct Case {
    double value, step;
    const char* label;
  } const cases[] = {
      {0.25, 0.25, "0.25"}, {0, 0.25, "0.00"},    {-0.0, 0.5, "0.0"},  {0.1 + 0.2, 0.1, "0.3"},
      {3, 1, "3"},          {-2500, 2500, "-2500"}, {2.5, 2.5, "2.5"}, {1e9, 5e8, "1e+09"},
  };
  for (const Case& c : cases) EXPECT_EQ(tick_label(c.value, c.step), c.label) << c.value << " by " << c.step;
}

}  // namespace
}  // namespace talmo::plot
