// A program of one's own using the installed library: the weights of one
// request, exactly and as doubles, and the same window smoothing a series.
#include <talmo/exact.hpp>
#include <talmo/filter.hpp>

#include <cstdio>
#include <vector>

int main() {
  talmo::exact::Request request;
  request.np = 5;
  request.degree = 2;
  request.x = 3;  // the middle of five points: a quadratic smoother
  const talmo::exact::Result result = talmo::exact::weights(request);
  if (!result.weights) {
    std::fprintf(stderr, "%s\n", result.error.c_str());
    return 1;
  }
  for (std::size_t i = 0; i < result.weights->fractions.size(); ++i) {
    std::printf("%zu %s %.17g\n", i + 1, result.weights->fractions[i].get_str().c_str(),
                result.weights->values[i]);
  }

  talmo_filter_design design{};
  design.np = 5;
  design.degree = 2;
  design.spacing = 1;
  design.edges = TALMO_EDGES_FIT;
  const talmo::filter::Filter smoother(design);
  // A quadratic comes back as it was, edges included.
  std::vector<double> series, smoothed(8);
  for (int k = 0; k < 8; ++k) series.push_back(k * k);
  smoother.apply(series.data(), series.size(), 1, smoothed.data(), 1);
  for (const double y : smoothed) std::printf(" %g", y);
  std::printf("\n");
  return 0;
}
