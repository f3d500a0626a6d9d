// The filters of recent calls are kept while their weights stay within the
// bound, however the plan holds them: a long window's fitted edges as a
// basis of its polynomials, not as rows.
#include "recent.h"

#include <gtest/gtest.h>

#include <memory>

namespace talmo::python {
namespace {

filter::Design fitted(int np, int degree, int nd = 0) {
  return {np, degree, nd, 1, 0, TALMO_EDGES_FIT, 0, TALMO_METHOD_AUTO};
}

TEST(RecentFilters, KeepsWhatFitsTheBoundOfWeights) {
  struct Case {
    const char* what;
    filter::Design design;
    bool kept;
  };
  const Case cases[] = {
      {"a short window", fitted(7, 2), true},
      {"the widest window of a value, its edges projected", fitted(10001, 3), true},
      {"the widest window of a derivative, its edges projected", fitted(10001, 3, 1), true},
      {"a derivative of a degree whose edges keep rows", fitted(1002, 142, 1), true},
  };
  for (const Case& c : cases) {
    RecentFilters recent;
    auto made = std::make_shared<const filter::Filter>(c.design);
    recent.keep(c.design, made);
    EXPECT_EQ(recent.find(c.design), c.kept ? made : nullptr) << c.what;
  }
}

// Two bases of the widest window at its highest degree hold more than the
// bound together: the older goes.
TEST(RecentFilters, LetsTheOldestGoBeyondTheBoundOfWeights) {
  RecentFilters recent;
  const filter::Design older = fitted(10001, 265);
  const filter::Design newer = fitted(10001, 265, 1);
  recent.keep(older, std::make_shared<const filter::Filter>(older));
  auto made = std::make_shared<const filter::Filter>(newer);
  recent.keep(newer, made);
  EXPECT_EQ(recent.find(older), nullptr);
  EXPECT_EQ(recent.find(newer), made);
}

}  // namespace
}  // namespace talmo::python
