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
      {"a derivative's rows beyond the bound", fitted(2049, 2, 1), false},
  };
  for (const Case& c : cases) {
    RecentFilters recent;
    auto made = std::make_shared<const filter::Filter>(c.design);
    recent.keep(c.design, made);
    EXPECT_EQ(recent.find(c.design), c.kept ? made : nullptr) << c.what;
  }
}

}  // namespace
}  // namespace talmo::python
