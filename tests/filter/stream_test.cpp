// A series fed to the stream in pieces gives the very doubles of the same
// series filtered whole, for every kind of plan, at lengths on either side
// of where the stream stops holding its first samples.
#include "stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "plan.h"
#include "series.h"

namespace talmo::filter {
namespace {

Plan plan_of(int np, int degree, int nd, talmo_edges edges,
             std::optional<mpq_class> position = {}) {
  Request r;
  r.np = np;
  r.degree = degree;
  r.nd = nd;
  r.spacing = mpq_class(1, 4);
  r.position = std::move(position);
  r.edges = edges;
  r.cval = -3;
  Planned planned = make_plan(r);
  EXPECT_TRUE(planned.plan) << planned.error;
  return *planned.plan;
}

std::vector<double> series(std::size_t n) {
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] = std::cos(0.3 * static_cast<double>(i)) * static_cast<double>(i % 5 + 1);
  return x;
}

// Pieces of 1, 7 and 64 samples in turn.
std::vector<double> streamed(const Plan& plan, const std::vector<double>& x, bool& finished) {
  const std::size_t tail = std::min(x.size(), static_cast<std::size_t>(plan.np));
  Stream stream(plan, std::vector<double>(x.end() - static_cast<std::ptrdiff_t>(tail), x.end()));
  std::vector<double> out;
  const std::size_t sizes[] = {1, 7, 64};
  std::size_t i = 0;
  for (std::size_t k = 0; i < x.size(); ++k) {
    const std::size_t count = std::min(sizes[k % 3], x.size() - i);
    stream.push(x.data() + i, count, out);
    i += count;
  }
  finished = stream.finish(out);
  return out;
}

TEST(Stream, SameOutputsAsTheWholeSeries) {
  const talmo_edges modes[] = {TALMO_EDGES_FIT, TALMO_EDGES_MIRROR, TALMO_EDGES_NEAREST,
                               TALMO_EDGES_WRAP, TALMO_EDGES_CONSTANT};
  for (const talmo_edges edges : modes) {
    for (const int np : {4, 7}) {
      for (const int nd : {-1, 0, 1}) {
        std::vector<Plan> plans = {plan_of(np, 2, nd, edges),
                                   plan_of(np, 2, nd, edges, mpq_class(1))};
        if (nd != -1) plans.push_back(plan_of(np, 2, nd, edges, mpq_class(2 * np - 1, 2)));
        for (const Plan& plan : plans) {
          const std::size_t held = Stream::held(plan);
          for (const std::size_t n :
               {std::size_t(np), held - 1, held, held + 1, std::size_t(500)}) {
            if (edges == TALMO_EDGES_FIT && n < std::size_t(np)) continue;  // see below
            const std::vector<double> x = series(n);
            std::vector<double> whole(n);
            ASSERT_EQ(apply(plan, x.data(), n, 1, whole.data(), 1), TALMO_FILTER_OK);
            bool finished = false;
            EXPECT_EQ(streamed(plan, x, finished), whole)
                << "edges " << edges << " np " << np << " nd " << nd << " left " << plan.left
                << " n " << n;
            EXPECT_TRUE(finished);
          }
        }
      }
    }
  }
}

// Above NP 1001 the fitted edges of a value, a derivative and the running
// integral are projections, not rows: the stream gives their bits too,
// wherever the position puts the edges.
TEST(Stream, WideFittedEdgesWithoutRows) {
  for (const int nd : {0, 1, -1}) {
    for (const std::optional<mpq_class>& position :
         {std::optional<mpq_class>(), std::optional<mpq_class>(1),
          std::optional<mpq_class>(1003)}) {
      const Plan plan = plan_of(1003, 3, nd, TALMO_EDGES_FIT, position);
      ASSERT_FALSE(plan.basis.empty());
      for (const std::size_t n : {std::size_t(1003), std::size_t(2500)}) {
        const std::vector<double> x = series(n);
        std::vector<double> whole(n);
        ASSERT_EQ(apply(plan, x.data(), n, 1, whole.data(), 1), TALMO_FILTER_OK);
        bool finished = false;
        EXPECT_EQ(streamed(plan, x, finished), whole)
            << "nd " << nd << " left " << plan.left << " n " << n;
        EXPECT_TRUE(finished);
      }
    }
  }
}

// Cut short, the stream gives the outputs whose windows it has seen whole.
TEST(Stream, CutShortGivesTheOutputsOfWholeWindows) {
  const Plan plan = plan_of(5, 2, 0, TALMO_EDGES_FIT);
  const std::vector<double> x = series(200);
  std::vector<double> whole(x.size());
  apply(plan, x.data(), x.size(), 1, whole.data(), 1);
  for (const std::size_t n : {std::size_t(4), std::size_t(5), std::size_t(6), std::size_t(100)}) {
    Stream stream(plan);
    std::vector<double> out;
    stream.push(x.data(), n, out);
    stream.stop(out);
    // The last two samples' outputs need the samples after them.
    const std::size_t known = n < 5 ? 0 : n - 2;
    EXPECT_EQ(
        out, std::vector<double>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(known)))
        << n;
  }
}

// Cut short after any number of samples, the stream gives every output that
// does not depend on the samples after them: those on which two series that
// differ only after them agree (their last samples, a wrap's filling, kept).
TEST(Stream, CutShortGivesEveryOutputThatTheSamplesSoFarDecide) {
  const talmo_edges modes[] = {TALMO_EDGES_FIT, TALMO_EDGES_MIRROR, TALMO_EDGES_NEAREST,
                               TALMO_EDGES_WRAP, TALMO_EDGES_CONSTANT};
  constexpr int NP = 5;
  constexpr std::size_t LENGTH = 40;
  for (const talmo_edges edges : modes) {
    for (const int nd : {0, -1}) {
      const Plan plan = plan_of(NP, 2, nd, edges);
      const std::vector<double> a = series(LENGTH);
      const std::vector<double> tail(a.end() - NP, a.end());
      for (std::size_t n = 1; n <= 3 * NP; ++n) {
        std::vector<double> b = a;
        for (std::size_t i = n; i < LENGTH - NP; ++i) b[i] += 1 + static_cast<double>(i);
        std::vector<double> ya(LENGTH), yb(LENGTH);
        apply(plan, a.data(), LENGTH, 1, ya.data(), 1);
        apply(plan, b.data(), LENGTH, 1, yb.data(), 1);
        // A fit shorter than its window has no outputs at all, not even an integral's first 0.
        const auto known = edges == TALMO_EDGES_FIT && n < NP
                               ? 0
                               : std::mismatch(ya.begin(), ya.end(), yb.begin()).first - ya.begin();
        Stream stream(plan, tail);
        std::vector<double> out;
        stream.push(a.data(), n, out);
        stream.stop(out);
        EXPECT_EQ(out, std::vector<double>(ya.begin(), ya.begin() + known))
            << "edges " << edges << " nd " << nd << " n " << n;
      }
    }
  }
}

TEST(Stream, AFitShorterThanTheWindowEndsWithNothing) {
  const Plan plan = plan_of(7, 2, 0, TALMO_EDGES_FIT);
  bool finished = true;
  EXPECT_TRUE(streamed(plan, series(6), finished).empty());
  EXPECT_FALSE(finished);
}

}  // namespace
}  // namespace talmo::filter
