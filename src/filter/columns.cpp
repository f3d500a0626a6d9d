/*
 * Reads chosen columns of a text table into names and values. The start of the data is found
 * first, then the block is parsed, then the header is searched for names; a failure in the first
 * two steps returns at once with only the error set.
 */
#include "filter/columns.h"

#include "reader.h"

namespace talmo::filter {

Columns read_columns(std::string_view text, const std::vector<std::size_t>& columns,
                     std::string_view comments) {
  Columns out;
  const Start start = find_start(text, columns, true, comments, true);
  if (start.kind == Start::PROBLEM) {
    out.error = told(start.problem, start.problem.line + 1, start.layout);
    return out;
  }
  if (start.kind != Start::DATA) {
    out.error = "the input holds no samples";
    return out;
  }
  Parsed parsed;
  parse_block(text, start.data, start.layout, parsed);
  if (parsed.problem.kind != Problem::NONE) {
    out.error = told(parsed.problem, parsed.problem.line + 1, start.layout);
    return out;
  }
  const std::vector<std::optional<Span>> header = header_fields(text, start.data, start.layout);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // A column index of 2 with no header field is named "column 3".
    out.names.push_back(header[c] ? std::string(text.substr(header[c]->begin, header[c]->end - header[c]->begin))
                                  : "column " + std::to_string(start.layout.columns[c] + 1));
    out.values.push_back(std::move(parsed.columns[c].values));
  }
  return out;
}

}  // namespace talmo::filter
