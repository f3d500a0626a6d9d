// --at and --sigma: the samples' abscissae and their standard deviations,
// for a fit at points of any spacing, or weighted by 1/σ².
#pragma once

#include <string>

#include "options.h"

namespace CLI {
class App;
}

namespace talmo::cli {

// The options as typed: comma-separated lists, empty when not given.
struct PointsOptions {
  std::string at;
  std::string sigma;
};

void add_points_options(CLI::App& app, PointsOptions& options);
// What --help says of them.
extern const char* const POINTS_OPTIONS_HELP;

// Reads them into the settings, whose other options are already read.
// Throws UsageError for a malformed or non-positive value, for --at beside
// --spacing or --faithful, and for lists of different lengths.
void read_points(const PointsOptions& options, Settings& settings);

}  // namespace talmo::cli
