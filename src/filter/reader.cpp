// Splitting lines into fields and reading the samples' column.
#include "reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "io/limits.h"
#include "io/shown.h"

namespace talmo::filter {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::size_t skip_blanks(std::string_view line, std::size_t i) {
  while (i < line.size() && blank(line[i])) ++i;
  return i;
}

// The line from pos to its line feed or to the end of text.
std::string_view line_at(std::string_view text, std::size_t pos, bool& last) {
  const void* lf = std::memchr(text.data() + pos, '\n', text.size() - pos);
  last = lf == nullptr;
  const std::size_t end =
      last ? text.size() : static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
  return text.substr(pos, end - pos);
}

// Whether the line's first byte that is not blank is one of comments.
bool comment(std::string_view line, std::string_view comments) {
  const std::size_t i = skip_blanks(line, 0);
  return i < line.size() && comments.find(line[i]) != std::string_view::npos;
}

}  // namespace

std::size_t split_fields(std::string_view line, std::size_t column, Span* field) {
  std::size_t i = skip_blanks(line, 0);
  if (i == line.size()) return 0;
  for (std::size_t count = 0;; ++count) {
    const std::size_t begin = i;
    while (i < line.size() && !blank(line[i]) && line[i] != ',') ++i;
    if (count == column && field != nullptr) *field = {begin, i};
    i = skip_blanks(line, i);
    if (i == line.size()) return count + 1;
    if (line[i] == ',') {
      i = skip_blanks(line, i + 1);
      if (i == line.size()) {  // an empty field after a comma at the end
        if (count + 1 == column && field != nullptr) *field = {i, i};
        return count + 2;
      }
    }
  }
}

std::optional<double> parse_number(std::string_view field) {
  const char* p = field.data();
  const char* const end = p + field.size();
  if (p != end && *p == '+') {
    ++p;
    if (p != end && *p == '-') return std::nullopt;
  }
  double value = 0;
  const auto [stop, error] = std::from_chars(p, end, value);
  if (error == std::errc::invalid_argument || stop != end) return std::nullopt;
  // Beyond the range of a double either way: what strtod gives, an
  // infinity or the nearest of the smallest numbers and zero.
  if (error == std::errc::result_out_of_range)
    return std::strtod(std::string(p, end).c_str(), nullptr);
  return value;
}

void parse_block(std::string_view block, std::size_t from, const Layout& layout, Parsed& out) {
  out.values.clear();
  out.begins.clear();
  out.ends.clear();
  out.problem = {};
  out.not_finite.reset();
  std::size_t line = static_cast<std::size_t>(
      std::count(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(from), '\n'));
  std::size_t pos = from;
  bool last = false;
  while (pos < block.size()) {
    const std::string_view text = line_at(block, pos, last);
    Span field;
    const std::size_t fields =
        comment(text, layout.comments) ? 0 : split_fields(text, layout.column, &field);
    if (fields != 0) {
      if (fields != layout.fields) {
        out.problem = {Problem::FIELDS, line, std::min(fields, layout.fields), fields, {}};
        break;
      }
      const std::string_view number = text.substr(field.begin, field.end - field.begin);
      const std::optional<double> value = parse_number(number);
      if (!value) {
        out.problem = {Problem::NOT_A_NUMBER, line, layout.column, fields, std::string(number)};
        break;
      }
      if (!out.not_finite && !std::isfinite(*value)) out.not_finite = line;
      out.values.push_back(*value);
      out.begins.push_back(static_cast<std::uint32_t>(pos + field.begin));
      out.ends.push_back(static_cast<std::uint32_t>(pos + field.end));
    }
    pos += text.size() + 1;
    if (!last) ++line;
  }
  if (pos < block.size())
    line += static_cast<std::size_t>(
        std::count(block.begin() + static_cast<std::ptrdiff_t>(pos), block.end(), '\n'));
  out.lines = line;
}

Start find_start(std::string_view head, std::optional<std::size_t> column, bool at_end,
                 std::string_view comments) {
  Start start;
  bool header = false;
  // A byte-order mark is copied, not read: it would make the first sample a header.
  constexpr std::string_view MARK = "\xEF\xBB\xBF";
  std::size_t pos = head.substr(0, MARK.size()) == MARK ? MARK.size() : 0;
  if (pos == 0 && !at_end && MARK.substr(0, head.size()) == head) return start;
  bool last = false;
  for (std::size_t line = 0; pos < head.size(); ++line) {
    const std::string_view text = line_at(head, pos, last);
    if (last && !at_end) return start;
    const std::size_t fields = comment(text, comments) ? 0 : split_fields(text, 0, nullptr);
    if (fields != 0) {
      const std::size_t index = column ? *column - 1 : fields - 1;
      Span field;
      split_fields(text, index, &field);
      const std::string_view number = text.substr(field.begin, field.end - field.begin);
      if (index < fields && parse_number(number)) {
        start.kind = Start::DATA;
        start.layout = {fields, index, line + 1, std::string(comments)};
        start.data = pos;
        return start;
      }
      if (header) {
        start.kind = Start::PROBLEM;
        start.problem = index < fields ? Problem{Problem::NOT_A_NUMBER, line, index, fields,
                                                 std::string(number)}
                                       : Problem{Problem::NO_COLUMN, line, index, fields, {}};
        return start;
      }
      header = true;
    }
    pos += text.size() + 1;
  }
  if (at_end) start.kind = Start::NO_DATA;
  return start;
}

std::string at(std::size_t line, std::size_t column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

std::string quoted(const std::string& field) { return '"' + io::shown(field) + '"'; }

std::string count_of(std::size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string told(const Problem& p, std::size_t line, const Layout& layout) {
  switch (p.kind) {
    case Problem::NOT_A_NUMBER:
      return at(line, p.column + 1) + quoted(p.text) + " is not a number";
    case Problem::FIELDS:
      return at(line, p.column + 1) + "the line has " + count_of(p.fields, "column") + ", line " +
             std::to_string(layout.first_line) + " has " + std::to_string(layout.fields);
    case Problem::NO_COLUMN:
      return at(line, p.column + 1) + "the line has only " + count_of(p.fields, "column");
    case Problem::TOO_LONG:
      return "line " + std::to_string(line) + ": longer than " + std::string(io::LONGEST_LINE_SIZE);
    case Problem::NONE:
      break;
  }
  return {};
}

}  // namespace talmo::filter
