/*
 * Looks edge modes up in EDGE_MODES by either of their names, giving nullptr for an unknown one,
 * and joins the names for messages.
 */
#include "filter/edge_modes.h"

namespace talmo::filter {

const EdgeMode* edge_mode_named(std::string_view name) {
  for (const EdgeMode& mode : EDGE_MODES) {
    if (mode.name == name) return &mode;
  }
  return nullptr;
}

const EdgeMode* edge_mode_python_named(std::string_view name) {
  for (const EdgeMode& mode : EDGE_MODES) {
    if (mode.python_name() == name) return &mode;
  }
  return nullptr;
}

std::string edge_mode_names(std::string_view after_default) {
  std::string names;
  for (std::size_t i = 0; i < EDGE_MODES.size(); ++i) {
    // Three names with after_default "*" give "a*, b or c".
    if (i > 0) names += i + 1 == EDGE_MODES.size() ? " or " : ", ";
    names += EDGE_MODES[i].name;
    if (i == 0) names += after_default;
  }
  return names;
}

}  // namespace talmo::filter
