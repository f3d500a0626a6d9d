// talmo filter --np auto and --degree auto: the window and the degree that
// talmo choose takes by leave-one-out, chosen before the filter runs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "commands.h"

namespace talmo::cli {

struct AutoChoice {
  std::optional<int> np;      // none: chosen from the default windows
  std::optional<int> degree;  // none: chosen from the degrees ND (or 0) to 6
  int nd = 0;
  std::optional<std::size_t> column;
  std::string input_name;  // for messages; empty: standard input
};

// Reads the samples of in, chooses what is missing and says on standard
// error what it chose. in becomes a descriptor that reads the same data from
// its start (a copy in memory when in could not seek), for the caller to
// close when it is not the old one. ANSWERED, or a status after a message.
Status choose_for_filter(int& in, AutoChoice& choice, Context& context);

}  // namespace talmo::cli
