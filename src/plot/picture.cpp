/*
 * Turns windows and their weights into charts and short texts, ready for a renderer to draw. The
 * weights chart and the figures describe the first window, while the response chart samples every
 * window and the first one's ideal over the same frequencies. The picture must therefore hold at
 * least one window. Frequencies are worked out in cycles per sample and divided by the first
 * window's spacing where they are shown. The Room passed in sets how finely curves are sampled,
 * how many ticks are asked for and how long the names get.
 */
#include "picture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "io/number.h"
#include "response.h"

namespace talmo::plot {
namespace {

constexpr int FIGURE_DIGITS = 6;
constexpr std::size_t LONGEST_FRACTION = 21;  // "-123456789/1234567890"
// A share of the whole value range, added beyond a limit that is not zero.
constexpr double HEADROOM = 0.02;

// A zero is shown without its sign.
std::string significant(double value) { return io::format_double(value + 0.0, FIGURE_DIGITS); }

// Whole numbers and the decimals of fractions over 2^a·5^b exactly
// ("6", "10.5"), any other fraction as p/q.
std::string rational_text(mpq_class q) {
  q.canonicalize();  // a request's rationals need not be in lowest terms
  mpz_class d = q.get_den();
  int twos = 0;
  int fives = 0;
  // Dividing out the twos and fives counts them; if anything but 1 is left, as the 3 of 1/6, no
  // finite decimal exists and the fraction is written instead.
  for (; mpz_divisible_ui_p(d.get_mpz_t(), 2) != 0; ++twos) d /= 2;
  for (; mpz_divisible_ui_p(d.get_mpz_t(), 5) != 0; ++fives) d /= 5;
  if (d != 1) return q.get_str();
  // The larger count is enough: 1/40 has the denominator 2^3·5, so it takes three decimals, 0.025.
  const int decimals = std::max(twos, fives);
  mpz_class scale;
  mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(decimals));
  const mpz_class scaled = q.get_num() * scale / q.get_den();  // exact: the denominator divides 10^decimals
  // The sign is set aside so that padding zeros go between it and the digits. For -1/20, two
  // decimals make scaled -5; "5" is padded to "005", becomes "0.05" and gets its minus back.
  const bool negative = scaled < 0;
  std::string digits = mpz_class(abs(scaled)).get_str();
  if (decimals > 0) {
    if (digits.size() <= static_cast<std::size_t>(decimals)) digits.insert(0, decimals + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
  }
  return negative ? "-" + digits : digits;
}

// An exact figure: as a fraction when it is short, else to six digits.
std::string exact_figure(const mpq_class& q) {
  // The length is that of the written text, sign and slash included, so a long decimal is
  // shortened to six digits as well.
  const std::string fraction = rational_text(q);
  return fraction.size() <= LONGEST_FRACTION ? fraction : significant(exact::to_double(q));
}

bool smoother(const exact::Request& r) { return r.nd == 0 && !r.interval; }
double spacing(const Picture& picture) { return exact::to_double(picture.windows.front().request.spacing); }

std::string where(const exact::Request& r) {
  if (r.interval) {
    return std::string(r.interval->mean ? "mean" : "integral") + " from " + rational_text(r.interval->a) + " to " +
           rational_text(r.interval->b);
  }
  return "NI " + rational_text(r.x);
}

std::string frequency_unit(const Picture& picture) {
  const mpq_class& h = picture.windows.front().request.spacing;
  return h == 1 ? "cycles per sample" : "cycles per unit (spacing " + rational_text(h) + ")";
}

std::string window_name(const exact::Request& r) {
  return "NP " + std::to_string(r.np) + ", " + where(r) + ", degree " + std::to_string(r.degree);
}

std::optional<double> half_power(const Window& w, double h) {
  if (!smoother(w.request)) return std::nullopt;
  const auto f = half_power_frequency(w.weights.values);
  if (!f) return std::nullopt;
  return *f / h;
}


// The interval is tested before nd, so a request with an interval is named by it whatever its nd;
// without one, a negative nd means an integral.
std::string ideal_name(const exact::Request& r, bool unicode) {
  if (r.interval && r.interval->mean) return "ideal mean";
  if (r.interval || r.nd < 0) return "ideal integral";
  if (r.nd == 0) return "ideal 1";
  const std::string omega = unicode ? "2πf" : "2 pi f";
  return r.nd == 1 ? "ideal " + omega : "ideal (" + omega + ")^" + std::to_string(r.nd);
}

std::string comparison_name(const Window& w, double h) {
  std::string name = window_name(w.request) + ": noise gain " + significant(w.weights.norm);
  if (const auto f = half_power(w, h)) name += ", -3 dB at " + significant(*f);
  return name;
}

// Gives samples + 1 points, both ends included, so room.samples must be above zero. The magnitude
// is asked for in cycles per sample, but the point is placed at f / h, in cycles per unit.
Series sampled(const Room& room, double h, std::string name, Mark mark, auto&& magnitude_at) {
  Series s;
  s.name = std::move(name);
  s.mark = mark;
  for (int k = 0; k <= room.samples; ++k) {
    // Multiplying before dividing makes the last point land on the Nyquist frequency itself.
    const double f = NYQUIST * k / room.samples;
    s.points.push_back({f / h, magnitude_at(f)});
  }
  return s;
}

Axis value_axis(double low, double high, int ticks, const Room& room) {
  if (room.tight) return fixed_axis(low, high, ticks);
  // Some room beyond the values, so a curve at the highest is not lost in the frame.
  const double headroom = (high - low) * HEADROOM;
  // A limit at zero gets no headroom, so values from 0 to 1 are handed on as 0 to 1.02 and the
  // axis is not pushed below its baseline.
  return rounded_axis(low < 0 ? low - headroom : low, high > 0 ? high + headroom : high, ticks);
}

}  // namespace

std::vector<std::string> figures(const Picture& picture) {
  const Window& w = picture.windows.front();
  std::vector<std::string> items{"sum " + exact_figure(w.weights.sum),
                                 "noise gain " + significant(w.weights.norm)};
  if (smoother(w.request)) {
    const auto f = half_power(w, spacing(picture));
    items.push_back(f ? "-3 dB at f = " + significant(*f) + " " + frequency_unit(picture)
                      : std::string("no -3 dB point up to Nyquist"));
  }
  if (w.weights.exact_degree) {
    const int m = *w.weights.exact_degree;
    items.push_back("exact to degree " + std::to_string(m));
    // The error belongs to the first power that is not reproduced, one above the exact degree:
    // exact to degree 3 gives an error on x^4.
    items.push_back("leading error " + exact_figure(w.weights.leading_error) + " on x^" + std::to_string(m + 1));
  } else {
    items.emplace_back("exact for every polynomial");
  }
  return items;
}

Chart weights_chart(const Picture& picture, const Room& room) {
  const Window& w = picture.windows.front();
  Chart chart;
  chart.title = "weights w(i) against i";
  const int np = w.request.np;
  // Half a step on either side keeps the first and last stems off the frame: five weights span 0.5
  // to 5.5.
  chart.x = fixed_axis(0.5, np + 0.5, room.weight_ticks_x, 1);
  chart.x.title = std::string("i");
  Series stems;
  stems.mark = Mark::Stems;
  // Starting both limits at zero keeps the stems' baseline within the range even when all weights
  // have one sign.
  double low = 0;
  double high = 0;
  for (int i = 1; i <= np; ++i) {
    // Weights are numbered from 1 but stored from 0, and the request's np must not exceed the
    // number stored.
    const double v = w.weights.values[static_cast<std::size_t>(i - 1)];
    stems.points.push_back({static_cast<double>(i), v});
    // A weight that is not finite stays in the series but must not stretch the axis.
    if (std::isfinite(v)) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  chart.y = value_axis(low, high, room.weight_ticks_y, room);
  chart.y.title = "w(i)";
  chart.series.push_back(std::move(stems));
  return chart;
}

Chart response_chart(const Picture& picture, const Room& room) {
  const double h = spacing(picture);
  Chart chart;
  chart.title = "|H(f)| against f, " + frequency_unit(picture);
  const bool several = picture.windows.size() > 1;
  for (const Window& w : picture.windows) {
    // A view of weights that the picture owns; the lambda holding it is used up within sampled,
    // while the picture is still alive.
    const std::span<const double> weights = w.weights.values;
    std::string name = "response";
    if (several) name = room.legend_figures ? comparison_name(w, h) : window_name(w.request);
    chart.series.push_back(sampled(room, h, std::move(name), Mark::Line,
                                   [weights](double f) { return magnitude(weights, f); }));
  }
  const exact::Request& request = picture.windows.front().request;
  // The ideal goes in last, so the windows keep the places 0, 1, 2 and so on, which a renderer may
  // use for colours.
  chart.series.push_back(sampled(room, h, ideal_name(request, room.unicode), Mark::Dotted,
                                 [&request](double f) { return ideal_magnitude(request, f); }));
  // The ideal curve counts too and may set the height: a first derivative at spacing 1 reaches π
  // at the Nyquist frequency.
  double high = 0;
  for (const Series& s : chart.series) {
    for (const Point& p : s.points) {
      if (std::isfinite(p.y)) high = std::max(high, p.y);
    }
  }
  chart.x = fixed_axis(0, NYQUIST / h, room.response_ticks_x);
  chart.x.title = "f, " + frequency_unit(picture);
  chart.y = value_axis(0, high, room.response_ticks_y, room);
  chart.y.title = "|H(f)|";
  return chart;
}

}  // namespace talmo::plot
