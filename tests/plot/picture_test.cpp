/*
 * Compares the figures and the response chart of a picture with known values. One helper turns an
 * ask into a request, solves its weights and wraps both as the picture's single window; figures
 * and response_chart then read that picture. The spacing h matters to both: frequencies per unit
 * scale with 1/h, and so does the noise gain of a first derivative.
 */
#include "picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plot/weights.h"

namespace talmo::plot {
namespace {

using testing::Ask;

Picture picture_of(const Ask& ask) {
  const exact::Request request = testing::request_of(ask);
  return Picture{{Window{request, testing::weights_of(request)}}, ""};
}

TEST(Figures, SumNoiseGainHalfPowerExactDegreeAndLeadingError) {
  struct Case {
    Ask ask;
    std::vector<std::string> figures;
  } const cases[] = {
      // (-3, 12, 17, 12, -3)/35: length sqrt(17/35); on x^4 at 3 it gives 2763/35 for 81.
      {{5, "3", 0, 2},
       {"sum 1", "noise gain 0.696932", "-3 dB at f = 0.237935 cycles per sample", "exact to degree 3",
        "leading error -72/35 on x^4"}},
      // (i - 4)/28: on x^3 it gives 1540/28 = 55 for the slope 48; h = 1/10 takes h^2 of it.
      {{7, "4", 1, 2}, {"sum 0", "noise gain 0.188982", "exact to degree 2", "leading error 7 on x^3"}},
      {{7, "4", 1, 2, "0.1"}, {"sum 0", "noise gain 1.88982", "exact to degree 2", "leading error 0.07 on x^3"}},
      {{5, "2", 0, 4}, {"sum 1", "noise gain 1", "no -3 dB point up to Nyquist", "exact for every polynomial"}},
      // The 2-point mean at spacing 1/2: half the power at a quarter of the sampling rate, 0.5 per unit.
      {{2, "1.5", 0, 0, "0.5"},
       {"sum 1", "noise gain 0.707107", "-3 dB at f = 0.5 cycles per unit (spacing 0.5)", "exact to degree 1",
        "leading error 0.0625 on x^2"}},
  };
  // Whole lists are compared, so a figure that is missing, added or out of order fails too. The
  // first derivatives have no -3 dB line: their weights sum to 0, which leaves no power at f = 0
  // to halve.
  for (const Case& c : cases) {
    EXPECT_EQ(figures(picture_of(c.ask)), c.figures) << "NP " << c.ask.np << " at " << c.ask.x << ", ND " << c.ask.nd;
  }
}

TEST(ResponseChart, SpansZeroToNyquistInTheUnitsOfTheSpacing) {
  Room room;
  room.samples = 100;
  const Chart per_sample = response_chart(picture_of({5, "3", 0, 2}), room);
  EXPECT_EQ(per_sample.x.high, 0.5);
  EXPECT_EQ(per_sample.x.title, "f, cycles per sample");
  const Chart per_unit = response_chart(picture_of({5, "3", 1, 2, "0.01"}), room);
  // Nyquist is half a cycle per sample: 0.5/0.01 = 50 cycles per unit.
  EXPECT_DOUBLE_EQ(per_unit.x.high, 50);
  EXPECT_EQ(per_unit.x.title, "f, cycles per unit (spacing 0.01)");
  ASSERT_EQ(per_unit.series.size(), 2U);
  // ND 1 brings the ideal derivative as a second curve; at f = 50 it reaches 100π, about 314.16.
  EXPECT_EQ(per_unit.series[1].name, "ideal 2πf");
  EXPECT_DOUBLE_EQ(per_unit.series[1].points.back().y, 2 * std::numbers::pi * 50) << "2π times the axis' f";
  EXPECT_GE(per_unit.y.high, per_unit.series[1].points.back().y) << "the axis holds the highest value";
}

}  // namespace
}  // namespace talmo::plot
