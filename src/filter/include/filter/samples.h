// A data file's samples read whole into memory, as talmo filter reads them,
// for the commands that need every sample before they answer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace talmo::filter {

struct Samples {
  std::vector<double> values;
  // Why the reading stopped, for a message about the input (its line and
  // column, or the system's reason); empty when every line was read.
  std::string error;
};

// Reads fd to its end: each data line's field at column (from 1; none: the
// last), after a header when there is one. A sample that is not finite
// stops the reading too.
Samples read_samples(int fd, std::optional<std::size_t> column);

}  // namespace talmo::filter
