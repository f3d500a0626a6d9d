/*
 * Checks the SVG pictures on three levels: the number and text formatting, the file as outside
 * tools parse and render it, and the geometry of its curves and stems. For the geometry, small
 * string searches cut a chart's group out of the document, its tick marks and labels give the
 * scale from page positions to values, and the plotted points are turned back into values for
 * comparison with the exact weights. Those searches are no XML parser: they rely on the way the
 * document writes its tags and attributes.
 */
#include "svg.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "plot/plot.h"
#include "plot/scratch.h"
#include "plot/weights.h"

namespace talmo::plot {
namespace {

using testing::Ask;

TEST(SvgNumber, FixedWithAtMostTwoDecimals) {
  struct Case {
    double value;
    const char* written;
  } const cases[] = {
      {0, "0"},         {-0.0, "0"},        {-0.001, "0"},   {12.5, "12.5"},   {12.499, "12.5"},
      {3.14159, "3.14"}, {-0.25, "-0.25"},  {1e6, "1000000"}, {100, "100"},    {NAN, "0"},
  };
  // A value that rounds to zero loses its sign, so -0.001 is written 0 and not -0; a NaN becomes
  // 0, since SVG has no such number.
  for (const Case& c : cases) EXPECT_EQ(Svg::number(c.value), c.written) << c.value;
}

TEST(SvgText, EscapesMarkupAndDropsControlCharacters) {
  EXPECT_EQ(Svg::escaped("a<b & \"c\" 'd'>"), "a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;");
  // XML 1.0 allows a tab but neither \x01 nor \x1b, even as character references, so those two are
  // dropped.
  EXPECT_EQ(Svg::escaped(std::string("x\x01y\tz\x1b", 6)), "xy\tz");
  EXPECT_EQ(Svg::escaped("2πf"), "2πf");
  Svg svg;
  svg.text(1, 2, "<&>", "a\"b");
  EXPECT_NE(svg.document(10, 10).find(R"(<text class="a&quot;b" x="1" y="2">&lt;&amp;&gt;</text>)"),
            std::string::npos);
}

// A picture written to a file of its own, for the tools.
class SvgFile : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& text) const {
    const std::string path = scratch_.path(name);
    // The temporary stream closes at the end of this statement, so the text is on file before a
    // tool opens it.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static int run(const std::string& command) {
    const int status = std::system(command.c_str());
    // A shell ended by a signal has no exit status; -1 cannot be mistaken for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  testing::Scratch scratch_;
};

Picture compared_picture(const Ask& ask, const std::vector<Comparison>& compared) {
  exact::Tables tables;
  const Made made = make_picture(testing::request_of(ask), compared, tables);
  // ASSERT needs a function returning void, so a failure is recorded here and an empty picture
  // returned.
  EXPECT_TRUE(made.picture) << made.error;
  return made.picture ? *made.picture : Picture{};
}

struct Rgb {
  int r, g, b;
};

// The pixels of a binary PPM (P6, maxval 255).
std::vector<Rgb> ppm_pixels(const std::string& ppm) {
  std::istringstream in(ppm);
  std::string magic;
  int width = 0;
  int height = 0;
  int maxval = 0;
  in >> magic >> width >> height >> maxval;
  // Exactly one whitespace byte parts the header from the pixels. Skipping with >> would also eat
  // pixel bytes that happen to equal a space or newline.
  in.get();
  EXPECT_EQ(magic, "P6");
  EXPECT_EQ(maxval, 255);
  std::vector<Rgb> pixels;
  for (int i = 0; i < width * height; ++i) {
    const int r = in.get();
    const int g = in.get();
    const int b = in.get();
    pixels.push_back({r, g, b});
  }
  // Reading past the end sets the stream's fail state, while taking exactly the last byte does
  // not, so a short image fails here.
  EXPECT_TRUE(in.good()) << "a whole image";
  return pixels;
}

bool near(const Rgb& a, const Rgb& b) {
  // A channel may differ by up to 24 of 255: 0x1f, which is 31, matches 7 to 55.
  return std::abs(a.r - b.r) <= 24 && std::abs(a.g - b.g) <= 24 && std::abs(a.b - b.b) <= 24;
}

TEST_F(SvgFile, IsWellFormedAndRendersEveryWindowInItsColour) {
  const std::string svg = write("picture.svg", svg_document(compared_picture({11, "6", 0, 2}, {{21, 2}, {31, 2}})));
  ASSERT_EQ(run("xmllint --noout '" + svg + "'"), 0) << "needs xmllint (libxml2-utils)";
  const std::string png = scratch_.path("picture.png");
  const std::string ppm = scratch_.path("picture.ppm");
  // Each step needs the file of the step before, so a failure ends the test.
  ASSERT_EQ(run("rsvg-convert -o '" + png + "' '" + svg + "'"), 0) << "needs rsvg-convert (librsvg2-bin)";
  ASSERT_EQ(run("pngtopnm '" + png + "' > '" + ppm + "'"), 0) << "needs pngtopnm (netpbm)";
  const std::vector<Rgb> pixels = ppm_pixels(testing::Scratch::read(ppm));
  ASSERT_FALSE(pixels.empty());
  const Rgb white{255, 255, 255};
  EXPECT_TRUE(near(pixels.front(), white)) << "a white page";
  // The first three colours of the charts' palette.
  for (const Rgb colour : {Rgb{0x1f, 0x5f, 0xbf}, Rgb{0xc0, 0x39, 0x2b}, Rgb{0x2a, 0x8c, 0x3a}}) {
    const auto count = std::count_if(pixels.begin(), pixels.end(), [&](const Rgb& p) { return near(p, colour); });
    EXPECT_GT(count, 200) << "pixels near #" << std::hex << colour.r << colour.g << colour.b;
  }
}

// The ticks of one chart's axis: where each lies on the page and its value.
struct Ticks {
  std::vector<double> at;
  std::vector<double> value;
  // A position on the page back to a value, from the first and last tick.
  double value_at(double position) const {
    // Linear, and good beyond the end ticks too: with 0 at 100 and 0.5 at 300, position 200 gives
    // 0.25. Page y grows downwards, which only turns the signs of both differences in position.
    // The first and last tick must lie apart.
    return value.front() + (position - at.front()) * (value.back() - value.front()) / (at.back() - at.front());
  }
};

// Each element of the group that begins with this text, from its "<" to its ">".
std::vector<std::string> tags(const std::string& group, const std::string& start) {
  std::vector<std::string> found;
  for (std::size_t at = group.find(start); at != std::string::npos; at = group.find(start, at + 1)) {
    // The first > ends the tag, since Svg::escaped leaves no raw > in a value.
    found.push_back(group.substr(at, group.find('>', at) + 1 - at));
  }
  return found;
}

std::string attribute(const std::string& tag, const std::string& name) {
  // The leading space keeps x from matching inside cx.
  const std::string key = " " + name + "=\"";
  const std::size_t at = tag.find(key);
  EXPECT_NE(at, std::string::npos) << name << " in " << tag;
  const std::size_t from = at + key.size();
  return tag.substr(from, tag.find('"', from) - from);
}

Ticks ticks_of(const std::string& group, const std::string& axis) {
  Ticks ticks;
  for (const std::string& mark : tags(group, "<line class=\"" + axis + "\"")) {
    ticks.at.push_back(std::stod(attribute(mark, axis == "xtick" ? "x1" : "y1")));
  }
  const std::string label = "<text class=\"" + axis + "\"";
  for (std::size_t at = group.find(label); at != std::string::npos; at = group.find(label, at + 1)) {
    // stod stops at the < that closes the label, so the rest of the group does no harm.
    ticks.value.push_back(std::stod(group.substr(group.find('>', at) + 1)));
  }
  EXPECT_EQ(ticks.at.size(), ticks.value.size()) << axis;
  EXPECT_GE(ticks.at.size(), 2U) << axis;
  return ticks;
}

std::string group_of(const std::string& svg, const std::string& id) {
  const std::size_t start = svg.find("<g id=\"" + id + "\">");
  EXPECT_NE(start, std::string::npos) << id;
  // Ends at the first closing tag, so the group must hold no group of its own.
  return svg.substr(start, svg.find("</g>", start) - start);
}

std::vector<Point> polyline_points(const std::string& group, const std::string& id) {
  std::vector<Point> points;
  for (const std::string& line : tags(group, "<polyline")) {
    if (line.find(" id=\"" + id + "\"") == std::string::npos) continue;
    std::istringstream list(attribute(line, "points"));
    Point p;
    char comma = 0;
    while (list >> p.x >> comma >> p.y) points.push_back(p);
  }
  return points;
}

// Reading the curves back through the axes' own labels: each point of a
// window's polyline lies at |H| of that window's exact weights.
TEST(SvgPicture, CurvesLieAtTheResponseTheAxesSay) {
  const struct Case {
    Ask ask;
    std::vector<Comparison> compared;
  } cases[] = {
      {{11, "6", 0, 2}, {{21, 2}, {31, 2}}},
      {{7, "4", 1, 2, "0.1"}, {{11, 2}}},
      {{41, "41", 0, 3}, {}},
  };
  for (const Case& c : cases) {
    const Picture picture = compared_picture(c.ask, c.compared);
    const std::string response = group_of(svg_document(picture), "response");
    const Ticks x = ticks_of(response, "xtick");
    const Ticks y = ticks_of(response, "ytick");
    // The axis counts cycles per unit; times h this is cycles per sample, which the reference
    // takes. At h = 0.1 the axis ends at 5, and 5 x 0.1 = 0.5.
    const double h = exact::to_double(picture.windows.front().request.spacing);
    for (std::size_t k = 0; k < picture.windows.size(); ++k) {
      const exact::Weights& w = picture.windows[k].weights;
      const std::vector<long double> exact_values = testing::long_weights(w);
      // |dH/df| <= 2π·sum |w(i)|·|i - centre|: how far a point may move with f read to a hundredth of a pixel.
      long double slope = 0;
      for (std::size_t i = 0; i < exact_values.size(); ++i) {
        // Measured from the centre because a shift changes only the phase of H; this gives a
        // smaller bound than counting from the first weight.
        slope += std::abs(exact_values[i]) * std::abs(static_cast<long double>(i) - (exact_values.size() - 1) / 2.0L);
      }
      slope *= 2 * std::numbers::pi_v<long double>;
      const double f_per_pixel = std::abs(x.value_at(1) - x.value_at(0)) * h;
      const double value_per_pixel = std::abs(y.value_at(1) - y.value_at(0));
      // Positions have two decimals, so each is off by at most 0.005 pixel; 0.006 leaves a little
      // room. The error in y counts directly, the one in x through the slope.
      const double tolerance = 0.006 * (value_per_pixel + static_cast<double>(slope) * f_per_pixel);
      const std::vector<Point> points = polyline_points(response, "response-" + std::to_string(k + 1));
      ASSERT_GT(points.size(), 100U);
      EXPECT_NEAR(x.value_at(points.front().x), 0, 1e-9);
      EXPECT_NEAR(x.value_at(points.back().x) * h, 0.5, 1e-9) << "up to the Nyquist frequency";
      for (const Point& p : points) {
        const double f = x.value_at(p.x) * h;
        ASSERT_NEAR(y.value_at(p.y), static_cast<double>(testing::reference_magnitude(exact_values, f)), tolerance)
            << "window " << k + 1 << " of NP " << c.ask.np << " at f " << f;
      }
    }
  }
}

TEST(SvgPicture, StemTipsLieAtTheWeightsTheAxesSay) {
  const Picture picture = compared_picture({9, "5", 0, 4}, {});
  const std::string weights = group_of(svg_document(picture), "weights");
  const Ticks x = ticks_of(weights, "xtick");
  const Ticks y = ticks_of(weights, "ytick");
  std::vector<Point> tips;
  for (const std::string& tip : tags(weights, "<circle class=\"s0\"")) {
    tips.push_back({x.value_at(std::stod(attribute(tip, "cx"))), y.value_at(std::stod(attribute(tip, "cy")))});
  }
  const std::vector<mpq_class>& fractions = picture.windows.front().weights.fractions;
  // Guards the indexing below as well: one tip for each weight.
  ASSERT_EQ(tips.size(), fractions.size());
  for (std::size_t i = 0; i < tips.size(); ++i) {
    EXPECT_NEAR(tips[i].x, static_cast<double>(i + 1), 1e-3);
    EXPECT_NEAR(tips[i].y, fractions[i].get_d(), 1e-3) << "w(" << i + 1 << ")";
  }
}

}  // namespace
}  // namespace talmo::plot
