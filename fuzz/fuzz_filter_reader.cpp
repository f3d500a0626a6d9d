// Any bytes as a data file for talmo filter (the first byte picks the
// column: 0 the last, 1 to 4 that one). Whatever the bytes, the reader ends;
// each sample it reports is its field's number as strtod reads it, and its
// field lies within the bytes, in order, holding no separator.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "reader.h"
#include "checks.h"

namespace {

using talmo::fuzz::require;
using talmo::fuzz::same;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talmo::filter;
  if (size == 0) return 0;
  const std::size_t pick = data[0] % 5;
  const std::optional<std::size_t> column =
      pick == 0 ? std::nullopt : std::optional<std::size_t>(pick);
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  static_cast<void>(find_start(text.substr(0, text.size() / 2), column, false));
  const Start start = find_start(text, column, true);
  require(start.kind != Start::MORE, "the whole input asks for more");
  if (start.kind != Start::DATA) return 0;
  require(start.layout.column < start.layout.fields, "the column lies beyond the fields");
  Parsed parsed;
  parse_block(text, start.data, start.layout, parsed);
  require(
      parsed.begins.size() == parsed.values.size() && parsed.ends.size() == parsed.values.size(),
      "a sample without its field");
  require(!parsed.values.empty() || parsed.problem.kind != Problem::NONE,
          "the first data line gave no sample");
  std::size_t after = start.data;
  for (std::size_t k = 0; k < parsed.values.size(); ++k) {
    require(after <= parsed.begins[k] && parsed.begins[k] <= parsed.ends[k] &&
                parsed.ends[k] <= text.size(),
            "a field out of order or out of the bytes");
    after = parsed.ends[k];
    const std::string field(text.substr(parsed.begins[k], parsed.ends[k] - parsed.begins[k]));
    require(field.find_first_of(" \t\r\n,") == std::string::npos, "a field holds a separator");
    require(same(parsed.values[k], std::strtod(field.c_str(), nullptr)),
            "a sample is not what strtod reads");
  }
  return 0;
}
