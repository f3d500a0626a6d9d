/* The filter's interface from C: talmo/filter.hpp compiles as C99, a design
 * filters a series (a quadratic comes back), strides either way, and a
 * refused design says why. Exits 0 when all holds. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "talmo/filter.hpp"

static int failures = 0;

static void expect(int holds, const char* what) {
  if (holds) return;
  fprintf(stderr, "c_interface_test: %s\n", what);
  ++failures;
}

int main(void) {
  talmo_filter_design design = {5, 2, 0, 1.0, 0.0, TALMO_EDGES_FIT, 0.0, TALMO_METHOD_AUTO};
  char message[100];
  talmo_filter* filter = talmo_filter_new(&design, message, sizeof message);
  expect(filter != NULL, "a valid design refused");
  if (filter == NULL) return 1;

  double x[16];
  double y[8];
  for (int i = 0; i < 8; ++i) x[2 * i] = 0.5 * i * i - i; /* every other double */
  expect(talmo_filter_apply(filter, x, 8, 2, y + 7, -1) == TALMO_FILTER_OK, "apply failed");
  for (int i = 0; i < 8; ++i)
    expect(fabs(y[7 - i] - x[2 * i]) < 1e-13, "the quadratic is not itself");
  expect(talmo_filter_apply(filter, x, 4, 1, y, 1) == TALMO_FILTER_TOO_SHORT,
         "a short series taken");

  /* A gap in the quadratic: the fit of the samples left fills it. */
  double gappy[8];
  size_t unfit = 99;
  for (int i = 0; i < 8; ++i) gappy[i] = x[2 * i];
  gappy[3] = NAN;
  expect(talmo_filter_gappy(filter, gappy, 8, 1, y, 1, 0, 0, 0, &unfit) == TALMO_FILTER_OK,
         "the gappy series refused");
  expect(unfit == 0, "a window of four samples for a quadratic counted as too few");
  for (int i = 0; i < 8; ++i)
    expect(fabs(y[i] - x[2 * i]) < 1e-13, "the gap in the quadratic not filled by it");
  expect(talmo_filter_gappy(filter, gappy, 8, 1, y, 1, 0, 0, 1, NULL) == TALMO_FILTER_OK &&
             isnan(y[3]) && !isnan(y[2]),
         "the gap not kept");
  talmo_filter_free(filter);

  design.degree = 5;
  expect(talmo_filter_new(&design, message, sizeof message) == NULL, "a degree of NP taken");
  expect(strcmp(message, "the degree must be from 0 to NP - 1 = 4, not 5") == 0,
         "the wrong message");
  return failures == 0 ? 0 : 1;
}
