// An uneven, gappy series fed to the stream in blocks of any size, smaller
// than a window among them, gives the very doubles of talmo_filter_uneven
// on the whole series, and counts the same outputs as having too few
// samples; a bad sample stops it with the outputs that the samples before
// it decide, and a span that holds too many is refused. Any range of the
// outputs, computed alone, is the whole series' own.
#include "uneven_stream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "uneven_series.h"

namespace talmo::filter {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

struct Series {
  std::vector<double> t, y, sigma;
};

// Jittered abscissae with wide steps now and then, gaps alone and in runs.
Series series(std::size_t n, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  Series s;
  double t = -2.5;
  for (std::size_t i = 0; i < n; ++i) {
    t += i % 17 == 5 ? 3 + unit(random) : 0.05 + unit(random);
    s.t.push_back(t);
    const bool gap = unit(random) < 0.1 || (i >= 40 && i < 46);
    s.y.push_back(gap ? NaN : std::exp(-0.05 * t) * std::sin(t) + 0.05 * unit(random));
    s.sigma.push_back(0.01 + unit(random));
  }
  return s;
}

bool same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

struct Whole {
  int status;
  std::vector<double> values, errors;
  std::size_t unfit = 0;
};

Whole whole(const talmo_uneven_design& d, const Series& s, std::size_t n, bool weighted) {
  Whole w;
  w.values.resize(n);
  w.errors.resize(n);
  // The running integral has no standard errors.
  double* errors = d.nd < 0 ? nullptr : w.errors.data();
  w.status = talmo_filter_uneven(&d, s.t.data(), s.y.data(), weighted ? s.sigma.data() : nullptr,
                                 n, w.values.data(), errors, &w.unfit, nullptr, nullptr, 0);
  return w;
}

struct Streamed {
  UnevenFault fault;
  UnevenOutputs out;
  std::size_t before_finish = 0;  // the outputs given before the series ended
  std::size_t unfit = 0;
  std::optional<std::size_t> first_unfit;
};

// Pushes the series in blocks, the fits of at most `most` outputs a call,
// those left behind flushed before the next block.
UnevenFault feed(UnevenStream& stream, const Series& s, std::size_t block, std::size_t most,
                 UnevenOutputs& out) {
  UnevenFault fault;
  const std::size_t n = s.t.size();
  for (std::size_t i = 0; i < n && fault.kind == UnevenFault::NONE; i += block) {
    std::size_t given = out.values.size();
    fault = stream.push(&s.t[i], &s.y[i], &s.sigma[i], std::min(block, n - i), out, most);
    for (;;) {
      EXPECT_LE(out.values.size() - given, most);
      if (fault.kind != UnevenFault::NONE || !stream.behind()) break;
      given = out.values.size();
      fault = stream.flush(out, most);
    }
  }
  return fault;
}

Streamed streamed(const talmo_uneven_design& d, const Series& s, bool weighted, std::size_t block,
                  std::size_t most = UnevenStream::ALL) {
  UnevenStream stream(d, weighted, true);
  Streamed r;
  r.fault = feed(stream, s, block, most, r.out);
  r.before_finish = r.out.values.size();
  if (r.fault.kind == UnevenFault::NONE) r.fault = stream.finish(r.out);
  r.unfit = stream.unfit();
  r.first_unfit = stream.first_unfit();
  return r;
}

talmo_uneven_design by_np(int np, int degree, int nd = 0, int min_points = 0, int keep_gaps = 0) {
  return {np, 0, degree, nd, min_points, keep_gaps};
}
talmo_uneven_design by_span(double span, int degree, int nd = 0, int min_points = 0,
                            int keep_gaps = 0) {
  return {0, span, degree, nd, min_points, keep_gaps};
}

struct Case {
  const char* what;
  talmo_uneven_design design;
  bool weighted;
};

const Case CASES[] = {
    {"odd window", by_np(7, 2), false},
    {"even window, weighted", by_np(6, 3, 0, 0, 1), true},
    {"window of 2", by_np(2, 1), false},
    {"long window, derivative", by_np(31, 4, 1), true},
    {"window wanting more points", by_np(9, 2, 0, 8), false},
    {"span", by_span(2.5, 2), false},
    {"span, weighted, gaps kept", by_span(4, 3, 0, 0, 1), true},
    {"narrow span: many unfit", by_span(1.2, 2, 2), false},
};

TEST(UnevenStream, AnyBlocksGiveTheWholeSeriesOutputs) {
  const Series s = series(300, 7);
  for (const Case& c : CASES) {
    const Whole w = whole(c.design, s, s.t.size(), c.weighted);
    ASSERT_EQ(w.status, TALMO_UNEVEN_OK) << c.what;
    const std::size_t np = static_cast<std::size_t>(c.design.np);
    for (const std::size_t block : {std::size_t{1}, std::size_t{2}, np > 1 ? np - 1 : 3, np + 1,
                                     std::size_t{13}, std::size_t{64}, std::size_t{300}}) {
      const std::size_t before_finish = streamed(c.design, s, c.weighted, block).before_finish;
      for (const std::size_t most : {UnevenStream::ALL, std::size_t{2}}) {
        const Streamed r = streamed(c.design, s, c.weighted, block, most);
        SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(block) + ", fits of " +
                     std::to_string(most) + " at most");
        ASSERT_EQ(r.fault.kind, UnevenFault::NONE);
        // Those left behind come before the next block, not at the end.
        EXPECT_EQ(r.before_finish, before_finish);
        ASSERT_EQ(r.out.values.size(), s.t.size());
        ASSERT_EQ(r.out.errors.size(), s.t.size());
        for (std::size_t i = 0; i < s.t.size(); ++i) {
          ASSERT_TRUE(same(r.out.values[i], w.values[i])) << i;
          ASSERT_TRUE(same(r.out.errors[i], w.errors[i])) << i;
        }
        EXPECT_EQ(r.unfit, w.unfit);
        if (w.unfit > 0) {
          ASSERT_TRUE(r.first_unfit);
          EXPECT_TRUE(std::isnan(w.values[*r.first_unfit]));
        }
      }
    }
  }
}

// An output is told fitted from finite samples alone when its window holds
// enough present samples and no infinite one (with the running integral,
// every window up to it), and its standard error told a number when it has
// sigma or more samples than degree + 1: in any blocks, exactly the values
// and errors of the whole series that are finite, none of them being beyond
// the doubles' range.
TEST(UnevenStream, TellsTheOutputsFittedFromFiniteSamples) {
  Series s = series(300, 7);
  s.y[150] = std::numeric_limits<double>::infinity();
  std::vector<Case> cases(std::begin(CASES), std::end(CASES));
  cases.push_back({"running integral", by_np(7, 2, -1), false});
  cases.push_back({"running integral, gaps kept", by_np(4, 1, -1, 0, 1), true});
  for (const Case& c : cases) {
    const bool errors = c.design.nd >= 0;
    Whole w;
    w.values.resize(s.t.size());
    w.errors.resize(s.t.size());
    ASSERT_EQ(talmo_filter_uneven(&c.design, s.t.data(), s.y.data(),
                                  c.weighted ? s.sigma.data() : nullptr, s.t.size(),
                                  w.values.data(), errors ? w.errors.data() : nullptr, nullptr,
                                  nullptr, nullptr, 0),
              TALMO_UNEVEN_OK);
    for (const std::size_t block : {std::size_t{1}, std::size_t{13}, std::size_t{300}}) {
      SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(block));
      UnevenStream stream(c.design, c.weighted, errors);
      UnevenOutputs out;
      for (std::size_t i = 0; i < s.t.size(); i += block) {
        const std::size_t count = std::min(block, s.t.size() - i);
        ASSERT_EQ(stream.push(&s.t[i], &s.y[i], &s.sigma[i], count, out).kind, UnevenFault::NONE);
      }
      ASSERT_EQ(stream.finish(out).kind, UnevenFault::NONE);
      ASSERT_EQ(out.from_finite.size(), s.t.size());
      for (std::size_t i = 0; i < s.t.size(); ++i) {
        ASSERT_EQ((out.from_finite[i] & UnevenOutputs::FITTED) != 0, std::isfinite(w.values[i])) << i;
        if (errors) {
          ASSERT_EQ((out.from_finite[i] & UnevenOutputs::ESTIMATED) != 0, std::isfinite(w.errors[i]))
              << i;
        }
      }
    }
  }
}

// Numbered samples (no abscissae of their own) go through the evenly spaced
// filter with its gaps left out: any blocks give talmo_filter_gappy's
// outputs of the whole series, bit for bit, its running integral too.
TEST(UnevenStream, NumberedSamplesInAnyBlocksGiveTheGappyFiltersOutputs) {
  Series s = series(300, 5);
  for (std::size_t i = 0; i < s.t.size(); ++i) s.t[i] = static_cast<double>(i);
  for (const talmo_uneven_design& d : {by_np(7, 2), by_np(6, 3, 0, 0, 1), by_np(21, 4, 2, 8),
                                       by_np(7, 2, -1), by_np(6, 3, -1, 0, 1), by_np(9, 3, -1, 9)}) {
    const talmo_filter_design even{d.np, d.degree, d.nd, 1.0, 0.0, TALMO_EDGES_FIT, 0.0,
                                   TALMO_METHOD_DIRECT};
    const talmo::filter::Filter filter(even);
    std::vector<double> want(s.y.size());
    std::size_t unfit = filter.apply_gappy(s.y.data(), s.y.size(), 1, want.data(), 1,
                                           static_cast<std::size_t>(d.min_points), d.keep_gaps != 0);
    // The gappy filter counts a running integral's steps, each of two
    // windows; the stream counts the windows, as talmo_filter_uneven does.
    if (d.nd < 0) unfit = whole(d, s, s.y.size(), false).unfit;
    for (const std::size_t block : {std::size_t{1}, std::size_t{5}, std::size_t{64}, std::size_t{300}}) {
      SCOPED_TRACE("np " + std::to_string(d.np) + ", nd " + std::to_string(d.nd) + ", blocks of " +
                   std::to_string(block));
      UnevenStream stream(d, false, false, true);
      UnevenOutputs out;
      for (std::size_t i = 0; i < s.y.size(); i += block)
        ASSERT_EQ(stream.push(&s.t[i], &s.y[i], nullptr, std::min(block, s.y.size() - i), out).kind,
                  UnevenFault::NONE);
      ASSERT_EQ(stream.finish(out).kind, UnevenFault::NONE);
      ASSERT_EQ(out.values.size(), want.size());
      for (std::size_t i = 0; i < want.size(); ++i) ASSERT_TRUE(same(out.values[i], want[i])) << i;
      EXPECT_EQ(stream.unfit(), unfit);
    }
  }
}

// The running integral's sum goes on from block to block: any blocks give
// the whole series' bits, NaN from the first window with too few samples
// on, and with kept gaps NaN at them alone.
TEST(UnevenStream, RunningIntegralInAnyBlocksIsTheWholeSeriesOwn) {
  const Series s = series(300, 11);
  const Case cases[] = {
      {"odd window", by_np(7, 2, -1), false},
      {"even window, gaps kept", by_np(4, 1, -1, 0, 1), true},
      {"window wanting all its points", by_np(9, 3, -1, 9), false},
      {"window of 2, weighted", by_np(2, 1, -1), true},
      {"span", by_span(2.5, 2, -1), false},
      {"span, weighted, gaps kept", by_span(4, 3, -1, 0, 1), true},
      {"narrow span: many unfit", by_span(1.2, 2, -1), false},
  };
  for (const Case& c : cases) {
    const Whole w = whole(c.design, s, s.t.size(), c.weighted);
    ASSERT_EQ(w.status, TALMO_UNEVEN_OK) << c.what;
    for (const std::size_t block : {std::size_t{1}, std::size_t{3}, std::size_t{8}, std::size_t{50},
                                     std::size_t{300}}) {
      for (const std::size_t most : {UnevenStream::ALL, std::size_t{2}}) {
        SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(block) + ", fits of " +
                     std::to_string(most) + " at most");
        UnevenStream stream(c.design, c.weighted, false);
        UnevenOutputs out;
        ASSERT_EQ(feed(stream, s, block, most, out).kind, UnevenFault::NONE);
        ASSERT_EQ(stream.finish(out).kind, UnevenFault::NONE);
        ASSERT_EQ(out.values.size(), s.t.size());
        EXPECT_EQ(stream.unfit(), w.unfit);
        for (std::size_t i = 0; i < s.t.size(); ++i)
          ASSERT_TRUE(same(out.values[i], w.values[i])) << i;
      }
    }
  }
}

TEST(UnevenStream, SeriesShorterThanTheWindowIsRefusedAtItsEnd) {
  const Series s = series(5, 1);
  const Streamed r = streamed(by_np(7, 2), s, false, 2);
  EXPECT_EQ(r.fault.kind, UnevenFault::TOO_SHORT);
  EXPECT_EQ(r.fault.sample, 5U);
  EXPECT_TRUE(r.out.values.empty());
}

// A bad sample at k: the outputs that the first k samples decide whichever
// way the series goes on, which are the first of the series cut at k.
TEST(UnevenStream, BadSampleStopsAfterTheOutputsBeforeIt) {
  struct Bad {
    const char* what;
    void (*spoil)(Series&, std::size_t);
    UnevenFault::Kind kind;
  };
  const Bad bads[] = {
      {"repeated abscissa", [](Series& s, std::size_t k) { s.t[k] = s.t[k - 1]; }, UnevenFault::ABSCISSA},
      {"decreasing abscissa", [](Series& s, std::size_t k) { s.t[k] = s.t[k - 1] - 1; }, UnevenFault::ABSCISSA},
      {"missing abscissa", [](Series& s, std::size_t k) { s.t[k] = NaN; }, UnevenFault::ABSCISSA},
      {"zero sigma", [](Series& s, std::size_t k) { s.y[k] = 1; s.sigma[k] = 0; }, UnevenFault::SIGMA},
      {"missing sigma", [](Series& s, std::size_t k) { s.y[k] = 1; s.sigma[k] = NaN; }, UnevenFault::SIGMA},
  };
  const std::size_t k = 120;
  for (const Bad& bad : bads) {
    Series s = series(300, 3);
    bad.spoil(s, k);
    for (const talmo_uneven_design& d : {by_np(9, 2), by_span(3, 2)}) {
      const Whole cut = whole(d, s, k, true);
      ASSERT_EQ(cut.status, TALMO_UNEVEN_OK);
      std::size_t decided = k - (d.np == 0 ? 0 : static_cast<std::size_t>(d.np) / 2);
      if (d.np == 0) {
        while (!(s.t[decided - 1] + d.span / 2 < s.t[k - 1])) --decided;
      }
      for (const std::size_t block : {std::size_t{1}, std::size_t{8}, std::size_t{300}}) {
        SCOPED_TRACE(std::string(bad.what) + (d.np ? ", np" : ", span") + ", blocks of " +
                     std::to_string(block));
        const Streamed r = streamed(d, s, true, block);
        EXPECT_EQ(r.fault.kind, bad.kind);
        EXPECT_EQ(r.fault.sample, k);
        ASSERT_EQ(r.out.values.size(), decided);
        for (std::size_t i = 0; i < decided; ++i) ASSERT_TRUE(same(r.out.values[i], cut.values[i])) << i;
      }
    }
  }
}

TEST(UnevenStream, SpanHoldingTooManySamplesIsRefused) {
  Series s;
  for (std::size_t i = 0; i <= MOST_SPAN_SAMPLES + 10; ++i) {
    s.t.push_back(static_cast<double>(i));
    s.y.push_back(1);
    s.sigma.push_back(1);
  }
  const Streamed r = streamed(by_span(2.0 * static_cast<double>(MOST_SPAN_SAMPLES), 1), s, false, 1024);
  EXPECT_EQ(r.fault.kind, UnevenFault::TOO_WIDE);
  // Every output before it, each window reaching the first samples.
  EXPECT_EQ(r.fault.sample, r.out.values.size());
  EXPECT_EQ(r.out.values.size(), 10U);
}

TEST(UnevenStream, DesignRefusedInTheLibrarysWords) {
  EXPECT_EQ(uneven_design_problem(by_np(7, 2)), "");
  EXPECT_NE(uneven_design_problem(by_np(7, 7)).find("degree"), std::string::npos);
}

// Any range of outputs computed alone gives the whole series' very doubles,
// and leaves the others as they were: the stream's calls rely on it, and so
// do the blocks a thread takes, a few outputs of a costly design.
TEST(UnevenOutputs, AnyRangeGivesTheWholeSeriesOwn) {
  const Series s = series(400, 3);
  const std::size_t n = s.t.size();
  const talmo_uneven_design costly = by_np(301, 60, 1);
  ASSERT_LT(outputs_of_work(costly, s.t.data(), n, 1), 10U);
  for (const talmo_uneven_design& d : {costly, by_span(40, 20, 0, 0, 1), by_np(7, 2)}) {
    const Whole w = whole(d, s, n, true);
    ASSERT_EQ(w.status, TALMO_UNEVEN_OK);
    for (const auto& [first, end] : {std::pair<std::size_t, std::size_t>{0, 1}, {1, 5}, {150, 151},
                                     {152, 400}}) {
      SCOPED_TRACE("np " + std::to_string(d.np) + ", outputs " + std::to_string(first) + " to " +
                   std::to_string(end));
      std::vector<double> values(n, 7), errors(n, 7);
      std::size_t where = 0;
      ASSERT_EQ(filter_uneven(&d, s.t.data(), s.y.data(), s.sigma.data(), n, {first, end},
                              values.data(), errors.data(), nullptr, &where, nullptr, 0, 0,
                              Running::SUMMED),
                TALMO_UNEVEN_OK);
      for (std::size_t i = 0; i < n; ++i) {
        const bool computed = i >= first && i < end;
        ASSERT_TRUE(same(values[i], computed ? w.values[i] : 7)) << i;
        ASSERT_TRUE(same(errors[i], computed ? w.errors[i] : 7)) << i;
      }
    }
  }
}

}  // namespace
}  // namespace talmo::filter
