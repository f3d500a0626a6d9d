/*
 * Turns the comma-separated texts of --at and --sigma into exact numbers in the settings and
 * refuses combinations that make no sense. The options are stored as plain text during parsing;
 * read_points then reads both lists through read_list and checks them against each other and
 * against settings made earlier.
 */
#include "points.h"

#include <CLI/CLI.hpp>
#include <vector>

#include "number.h"
#include "request.h"
#include "status.h"
#include "talmo/exact.hpp"

namespace talmo::cli {
namespace {

// An empty text gives an empty list, which the callers take as an option not given. The first bad
// value ends the reading with a UsageError.
std::vector<Typed> read_list(const char* option, const std::string& text, bool positive) {
  std::vector<Typed> values;
  if (text.empty()) return values;
  for (const std::string_view value : split_values(text)) {
    // Values are counted from 1 in messages: in "--sigma 1,0" the zero is reported as --sigma's
    // value 2.
    const std::string name = std::string(option) + "'s value " + std::to_string(values.size() + 1);
    Typed typed = read_number(name, value, "a number such as 0.3, -2 or 1/3");
    if (positive && sgn(typed.value) <= 0)
      throw UsageError(name + " must be greater than 0, not " + shown(value));
    values.push_back(std::move(typed));
  }
  return values;
}

}  // namespace

void add_points_options(CLI::App& app, PointsOptions& options) {
  add_valued(app, "--at", options.at, "the samples' abscissae, in place of 1..NP", "T1,T2,...");
  add_valued(app, "--sigma", options.sigma, "the samples' standard deviations: a fit weighted by 1/S²",
             "S1,S2,...");
}

const char* const POINTS_OPTIONS_HELP =
    "--at T1,T2,... places the samples at these distinct abscissae (any order)\n"
    "  in place of 1, 2, ..., NP: NP is their number and a request leaves it\n"
    "  out (NI ND NS, or NI ND with --degree). NI and --integral's A and B are\n"
    "  then abscissae too, and ND -1 is the integral from T1 to NI, undivided.\n"
    "--sigma S1,S2,... weighs sample i by 1/Si² (each Si > 0, one a sample).\n"
    "\n";

// The conflicts are judged from settings.faithful and settings.spacing, so both must be final
// before this call.
void read_points(const PointsOptions& options, Settings& settings) {
  settings.at = read_list("--at", options.at, false);
  settings.sigma = read_list("--sigma", options.sigma, true);
  if (settings.at.empty() && settings.sigma.empty()) return;
  if (settings.faithful)
    throw UsageError("--faithful takes no --at or --sigma: the dialogue's points are 1..NP, unweighted");
  // Only --at conflicts with a spacing; --sigma alone may stand beside it.
  if (!settings.at.empty() && settings.spacing)
    throw UsageError("--spacing is meaningless beside --at: the abscissae place the samples");
  if (!settings.at.empty() && (settings.at.size() < static_cast<std::size_t>(exact::MIN_POINTS) ||
                               settings.at.size() > static_cast<std::size_t>(exact::MAX_POINTS)))
    throw UsageError("--at must give from " + std::to_string(exact::MIN_POINTS) + " to " +
                     std::to_string(exact::MAX_POINTS) + " abscissae, not " +
                     std::to_string(settings.at.size()));
  // Three abscissae with two deviations are refused here. With --sigma alone there is no count to
  // compare, as the settings hold no NP.
  if (!settings.at.empty() && !settings.sigma.empty() && settings.at.size() != settings.sigma.size())
    throw UsageError("--sigma must give one value a sample: --at gives " +
                     std::to_string(settings.at.size()) + ", --sigma " +
                     std::to_string(settings.sigma.size()));
}

}  // namespace talmo::cli
