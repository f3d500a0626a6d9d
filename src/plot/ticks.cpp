/*
 * Chooses round tick steps for an axis, writes the tick labels and gives each series its key
 * character. Both axis makers first repair their limits with make_usable, then take the smallest
 * round step that leaves few enough ticks. rounded_axis widens the limits to whole steps, while
 * fixed_axis keeps them and puts ticks only inside.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "chart.h"

namespace talmo::plot {
namespace {

// Slack for quotients that should be whole numbers but carry rounding noise.
constexpr double SLACK = 1e-9;
constexpr double ROUND_SIZES[] = {1, 2, 2.5, 5};
constexpr int MAX_DECIMALS = 12;
constexpr std::size_t LONGEST_FIXED_LABEL = 8;
constexpr std::string_view KEYS = "123456789abcdefghijklmnopqrstuvwxyz";

// The round steps from about a hundredth of the span upward, smallest first,
// until accept takes one.
template <typename Accept>
double first_round_step(double span, Accept accept) {
  const int start = static_cast<int>(std::floor(std::log10(span))) - 2;
  for (int power = start;; ++power) {
    for (const double size : ROUND_SIZES) {
      const double step = size * std::pow(10.0, power);
      if (accept(step)) return step;
    }
  }
}

// low..high made a finite span that round steps can divide.
void make_usable(double& low, double& high) {
  if (!std::isfinite(low) || !std::isfinite(high)) {
    low = 0;
    high = 1;
  }
  if (high > low) return;
  // Equal limits are spread apart: 4..4 becomes 2..6, and 0..0 becomes -1..1.
  const double pad = low == 0 ? 1 : std::abs(low) / 2;
  low -= pad;
  high += pad;
}

// The ticks k·step for the whole numbers k from first to last.
void fill_ticks(Axis& axis, double first, double last, double step) {
  // Multiplied from whole numbers rather than summed, so rounding errors do not build up along the
  // axis.
  for (long long k = std::llround(first); k <= std::llround(last); ++k) {
    axis.ticks.push_back(static_cast<double>(k) * step + 0.0);
  }
  axis.step = step;
}

}  // namespace

std::string tick_label(double value, double step) {
  int decimals = 0;
  // The step sets the decimals for all labels of an axis: 0.25 becomes whole after two shifts, so
  // 0.5 reads 0.50.
  for (double scaled = step; decimals < MAX_DECIMALS; ++decimals, scaled *= 10) {
    if (std::abs(scaled - std::round(scaled)) <= SLACK * scaled) break;
  }
  char text[64];
  value += 0.0;  // no "-0"
  auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
  // A number too long for the buffer fills all 64 places by this count, so it takes the short form
  // too.
  if (static_cast<std::size_t>(end - text) > LONGEST_FIXED_LABEL) {
    end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 3).ptr;
  }
  std::string label(text, end);
  return label == "-0" ? "0" : label;
}

Axis rounded_axis(double low, double high, int most_ticks) {
  make_usable(low, high);
  most_ticks = std::max(most_ticks, 3);  // -step, 0, step always fit
  const auto first = [low](double step) { return std::floor(low / step + SLACK); };
  const auto last = [high](double step) { return std::ceil(high / step - SLACK); };
  // For 0.3..9.6 and six ticks the step is 2 and the axis 0..10.
  const double step = first_round_step(high - low, [&](double s) { return last(s) - first(s) + 1 <= most_ticks; });
  Axis axis;
  axis.low = first(step) * step;
  axis.high = last(step) * step;
  fill_ticks(axis, first(step), last(step), step);
  return axis;
}

Axis fixed_axis(double low, double high, int most_ticks, double least_step) {
  make_usable(low, high);
  // Without the slack 0.3 / 0.1, just under 3 in doubles, would lose its last tick.
  const auto first = [low](double step) { return std::ceil(low / step - SLACK); };
  const auto last = [high](double step) { return std::floor(high / step + SLACK); };
  const double step = first_round_step(
      high - low, [&](double s) { return s >= least_step && last(s) - first(s) + 1 <= most_ticks; });
  Axis axis;
  axis.low = low;
  axis.high = high;
  fill_ticks(axis, first(step), last(step), step);
  return axis;
}

char series_key(const Chart& chart, std::size_t index) {
  const auto drawn = std::count_if(chart.series.begin(), chart.series.end(),
                                   [](const Series& s) { return s.mark != Mark::Dotted; });
  if (drawn == 1) return '*';
  return index < KEYS.size() ? KEYS[index] : '+';
}

}  // namespace talmo::plot
