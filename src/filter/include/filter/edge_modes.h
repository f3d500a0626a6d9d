// The edge modes, one entry each: the names the command line and the Python
// module know them by, their help, and what the filter must do for them.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "talmo/filter.hpp"

namespace talmo::filter {

struct EdgeMode {
  talmo_edges edges;
  std::string_view name;   // the command line's, and the Python module's unless alias says
  std::string_view alias;  // the Python module's name, as scipy calls the mode; "" when none
  // For --help, with the samples a b c d: its lines, joined by line feeds.
  std::string_view help;
  // The first outputs need the last samples: the input is read twice.
  bool needs_tail;
  // No filling: the first and last outputs take their own rows of weights.
  bool fitted;

  std::string_view python_name() const { return alias.empty() ? name : alias; }
};

// The first is the default.
inline constexpr std::array<EdgeMode, 5> EDGE_MODES = {{
    {TALMO_EDGES_FIT, "fit", "interp",
     "the first and last full windows, their polynomials taken at\nthose samples' own places (the default)",
     false, true},
    {TALMO_EDGES_MIRROR, "mirror", "", "d c b | a b c d | c b a", false, false},
    {TALMO_EDGES_NEAREST, "nearest", "", "a a a | a b c d | d d d", false, false},
    {TALMO_EDGES_WRAP, "wrap", "", "b c d | a b c d | a b c", true, false},
    {TALMO_EDGES_CONSTANT, "constant", "", "v v v | a b c d | v v v, v given by --cval V (default 0)",
     false, false},
}};

// In the enum's order, with no gaps: the first and last bound its values.
constexpr bool in_enum_order() {
  for (std::size_t i = 0; i < EDGE_MODES.size(); ++i) {
    if (static_cast<std::size_t>(EDGE_MODES[i].edges) != i) return false;
  }
  return true;
}
static_assert(in_enum_order());

// The mode of a value of talmo_edges, or nullptr for one outside the enum.
constexpr const EdgeMode* edge_mode(talmo_edges edges) {
  for (const EdgeMode& mode : EDGE_MODES) {
    if (mode.edges == edges) return &mode;
  }
  return nullptr;
}

// The mode of a command-line name, or nullptr.
const EdgeMode* edge_mode_named(std::string_view name);
// The mode of a Python name, or nullptr.
const EdgeMode* edge_mode_python_named(std::string_view name);
// The command line's names as a sentence lists them ("fit, mirror ... or
// constant"), with `after_default` after the first's.
std::string edge_mode_names(std::string_view after_default = {});

}  // namespace talmo::filter
