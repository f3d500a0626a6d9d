// A data file's columns read whole, as talmo filter reads its samples: for
// what draws them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace talmo::filter {

struct Columns {
  std::vector<std::string> names;             // the header's fields, or "column K"
  std::vector<std::vector<double>> values;    // each column's, NaN for an empty field
  std::string error;  // what stops the reading, naming the line and column; empty when none
};

// The columns (from 1) of text, in their order.
Columns read_columns(std::string_view text, const std::vector<std::size_t>& columns,
                     std::string_view comments);

}  // namespace talmo::filter
