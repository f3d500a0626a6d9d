// Any bytes as a data file for talmo filter (the first byte picks the
// columns: 0 the last, 1 to 4 that one, 5 every number, 6 the second and
// the first). Whatever the bytes, the reader ends; each sample it reports is
// its field's number as strtod reads it, and each column's fields lie within
// the bytes, in order, holding no separator.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "filter/run.h"
#include "reader.h"
#include "checks.h"

namespace {

using talmo::fuzz::require;
using talmo::fuzz::same;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talmo::filter;
  if (size == 0) return 0;
  const std::size_t pick = data[0] % 7;
  const std::vector<std::size_t> columns = pick == 6   ? std::vector<std::size_t>{2, 1}
                                           : pick == 5 ? std::vector<std::size_t>{NUMBER_COLUMNS}
                                                       : std::vector<std::size_t>{pick};
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  static_cast<void>(find_start(text.substr(0, text.size() / 2), columns, false));
  const Start start = find_start(text, columns, true);
  require(start.kind != Start::MORE, "the whole input asks for more");
  if (start.kind != Start::DATA) return 0;
  require(!start.layout.columns.empty(), "a layout without columns");
  require(pick == 5 || start.layout.columns.size() == columns.size(),
          "a layout with other columns than those asked for");
  for (const std::size_t c : start.layout.columns)
    require(c < start.layout.fields, "a column lies beyond the fields");
  Parsed parsed;
  parse_block(text, start.data, start.layout, parsed);
  require(parsed.columns.size() == start.layout.columns.size(), "a column not read");
  require(parsed.count() != 0 || parsed.problem.kind != Problem::NONE,
          "the first data line gave no sample");
  for (const Parsed::Column& c : parsed.columns) {
    require(c.values.size() == parsed.count() && c.begins.size() == parsed.count() &&
                c.ends.size() == parsed.count(),
            "a sample without its field");
    std::size_t after = start.data;
    for (std::size_t k = 0; k < c.values.size(); ++k) {
      require(after <= c.begins[k] && c.begins[k] <= c.ends[k] && c.ends[k] <= text.size(),
              "a field out of order or out of the bytes");
      after = c.ends[k];
      const std::string field(text.substr(c.begins[k], c.ends[k] - c.begins[k]));
      require(field.find_first_of(" \t\r\n,") == std::string::npos, "a field holds a separator");
      require(same(c.values[k], std::strtod(field.c_str(), nullptr)),
              "a sample is not what strtod reads");
    }
  }
  return 0;
}
