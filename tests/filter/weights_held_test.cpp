// The weights that a design's filter holds, as a cache of filters counts
// them, against the plan's own: rows for fitted edges up to ROWS_UP_TO_NP,
// a basis of the polynomials beyond it.
#include "filter/weights_held.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plan.h"

namespace talmo::filter {
namespace {

// Adds up the row lengths, so rows may differ in length and an empty table counts 0.
std::size_t doubles_of(const std::vector<std::vector<double>>& rows) {
  std::size_t n = 0;
  for (const std::vector<double>& row : rows) n += row.size();
  return n;
}

// Builds the plan of each design, adds up the doubles it holds, and brackets weights_held(d)
// between that sum and one row of np doubles more. The designs lie on both sides of ROWS_UP_TO_NP,
// where the plan changes what it keeps.
TEST(WeightsHeld, CountsThePlansRowsToARow) {
  struct Case {
    const char* what;
    talmo_filter_design design;
  };
  const Case cases[] = {
      {"fitted edges", {7, 2, 0, 1, 0, TALMO_EDGES_FIT, 0, TALMO_METHOD_AUTO}},
      {"filled edges", {7, 2, 0, 1, 0, TALMO_EDGES_MIRROR, 0, TALMO_METHOD_AUTO}},
      {"between the middle samples", {8, 3, 0, 1, 4.5, TALMO_EDGES_FIT, 0, TALMO_METHOD_AUTO}},
      {"running integral", {9, 2, -1, 1, 0, TALMO_EDGES_FIT, 0, TALMO_METHOD_AUTO}},
      {"the widest with rows", {ROWS_UP_TO_NP, 3, 0, 1, 0, TALMO_EDGES_FIT, 0, TALMO_METHOD_AUTO}},
      {"a derivative beyond it", {ROWS_UP_TO_NP + 2, 2, 1, 1, 0, TALMO_EDGES_FIT, 0, TALMO_METHOD_AUTO}},
      {"a derivative of a degree whose polynomials swing too far", {ROWS_UP_TO_NP + 1, 142, 1, 1, 0, TALMO_EDGES_FIT, 0, TALMO_METHOD_AUTO}},
      {"an integral beyond it", {ROWS_UP_TO_NP + 2, 2, -1, 1, 0, TALMO_EDGES_FIT, 0, TALMO_METHOD_AUTO}},
      {"a value beyond it", {ROWS_UP_TO_NP + 2, 3, 0, 1, 0, TALMO_EDGES_FIT, 0, TALMO_METHOD_AUTO}},
      {"the widest", {10001, 3, 0, 1, 0, TALMO_EDGES_FIT, 0, TALMO_METHOD_AUTO}},
  };
  for (const Case& c : cases) {
    const talmo_filter_design& d = c.design;
    Request r;
    r.np = d.np;
    r.degree = d.degree;
    r.nd = d.nd;
    // A position of 0 leaves the Request's default in place; in this table just the 4.5 is passed
    // on.
    if (d.position != 0) r.position = d.position;
    r.edges = d.edges;
    const Planned planned = make_plan(r);
    // Ends the test at a design without a plan, since the plan is dereferenced next.
    ASSERT_TRUE(planned.plan) << c.what << ": " << planned.error;
    const Plan& p = *planned.plan;
    const std::size_t held = p.centre.size() + doubles_of(p.head) + doubles_of(p.tail) +
                              doubles_of(p.basis) + doubles_of(p.chebyshev);
    EXPECT_LE(held, weights_held(d)) << c.what;
    // The count may run over by at most np: if a plan of np 7 held 35 doubles, 35 to 42 would
    // pass.
    EXPECT_LE(weights_held(d), held + static_cast<std::size_t>(d.np)) << c.what;
  }
}

}  // namespace
}  // namespace talmo::filter
