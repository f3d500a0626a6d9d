// Splitting lines into fields and reading the samples' columns.
#include "reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "io/limits.h"
#include "io/shown.h"

namespace talmo::filter {
namespace {

// An optional that holds NaN, so that an empty field allowed as missing counts as read, unlike the
// nullopt of a field that is no number.
constexpr std::optional<double> MISSING = std::numeric_limits<double>::quiet_NaN();

// The carriage return is blank too, so a line ended by CR LF gives the same fields as one ended by
// LF.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::size_t skip_blanks(std::string_view line, std::size_t i) {
  while (i < line.size() && blank(line[i])) ++i;
  return i;
}

// The line from pos to its line feed or to the end of text.
std::string_view line_at(std::string_view text, std::size_t pos, bool& last) {
  // The line comes back without its line feed, so callers step on by its size plus 1; after a last
  // line without one this takes them one past the end of text, which ends their loops.
  const void* lf = std::memchr(text.data() + pos, '\n', text.size() - pos);
  last = lf == nullptr;
  const std::size_t end =
      last ? text.size() : static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
  return text.substr(pos, end - pos);
}

// Whether the line's first byte that is not blank is one of comments.
bool comment(std::string_view line, std::string_view comments) {
  const std::size_t i = skip_blanks(line, 0);
  // With comments empty, find matches nothing and no line is a comment. A blank line is none
  // either: split gives it 0 fields.
  return i < line.size() && comments.find(line[i]) != std::string_view::npos;
}

}  // namespace

namespace {

// split_fields, for the reading of every line to take in place.
inline std::size_t split(std::string_view line, std::span<const std::size_t> wanted, Span* spans) {
  // Returns the number of fields, 0 for a blank line. Blanks, or one comma with any blanks around
  // it, separate two fields: "1 , 2" has 2, "1,,2" has 3 with the middle one empty. The spans of
  // wanted fields beyond the line's last are left as they were, so callers compare the count
  // before using them.
  std::size_t i = skip_blanks(line, 0);
  if (i == line.size()) return 0;
  std::size_t next = 0;  // of wanted
  constexpr std::size_t NONE = static_cast<std::size_t>(-1);
  std::size_t want = wanted.empty() ? NONE : wanted.front();
  // Compares with the next wanted field alone, so wanted must ascend without duplicates: a number
  // out of order would block those after it. Once they run out, want is NONE, which no count
  // reaches.
  const auto take = [&](std::size_t count, Span span) {
    if (count != want) return;
    spans[next++] = span;
    want = next < wanted.size() ? wanted[next] : NONE;
  };
  for (std::size_t count = 0;; ++count) {
    const std::size_t begin = i;
    while (i < line.size() && !blank(line[i]) && line[i] != ',') ++i;
    take(count, {begin, i});
    i = skip_blanks(line, i);
    if (i == line.size()) return count + 1;
    if (line[i] == ',') {
      i = skip_blanks(line, i + 1);
      if (i == line.size()) {  // an empty field after a comma at the end
        // In "1,2," the field "2" has count 1 and the comma after it ends the line: the third
        // field is the empty span {4, 4}, and the line has 1 + 2 = 3 fields.
        take(count + 1, {i, i});
        return count + 2;
      }
    }
  }
}

}  // namespace

std::size_t split_fields(std::string_view line, std::span<const std::size_t> wanted, Span* spans) {
  // With wanted empty nothing is written, so spans may then be null: this is how lines are merely
  // counted.
  return split(line, wanted, spans);
}

std::optional<double> parse_number(std::string_view field) {
  const char* p = field.data();
  const char* const end = p + field.size();
  // from_chars takes no leading plus, so it is skipped here; the minus is then refused, or "+-5"
  // would read as -5.
  if (p != end && *p == '+') {
    ++p;
    if (p != end && *p == '-') return std::nullopt;
  }
  double value = 0;
  const auto [stop, error] = std::from_chars(p, end, value);
  // The number has to fill the whole field: "1.5x" stops early, and an empty field or a lone "+"
  // is an invalid argument. "nan" and "inf" do pass, as from_chars reads them.
  if (error == std::errc::invalid_argument || stop != end) return std::nullopt;
  // Beyond the range of a double either way: what strtod gives, an
  // infinity or the nearest of the smallest numbers and zero.
  if (error == std::errc::result_out_of_range)
    return std::strtod(std::string(p, end).c_str(), nullptr);
  return value;
}

namespace {

// The fields that a layout reads, each once and in the order of the line,
// and for each of its columns the place of its field among them.
struct Fields {
  explicit Fields(const std::vector<std::size_t>& columns) : wanted(columns) {
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    // Columns {4, 1, 4} give wanted {1, 4} and of_column {1, 0, 1}: field 4 is parsed once and its
    // value goes to two columns.
    for (const std::size_t c : columns)
      of_column.push_back(static_cast<std::size_t>(
          std::lower_bound(wanted.begin(), wanted.end(), c) - wanted.begin()));
    spans.resize(wanted.size());
    values.resize(wanted.size());
  }

  std::vector<std::size_t> wanted;
  std::vector<std::size_t> of_column;
  std::vector<Span> spans;
  std::vector<double> values;
};

}  // namespace

// Reads the lines from offset from to the block's end, or to the first problem, leaving the values
// of the lines before it in out. The columns are cleared, not replaced, so an out used again keeps
// its memory.
void parse_block(std::string_view block, std::size_t from, const Layout& layout, Parsed& out) {
  Fields f(layout.columns);
  out.columns.resize(layout.columns.size());
  for (Parsed::Column& c : out.columns) {
    c.values.clear();
    c.begins.clear();
    c.ends.clear();
  }
  out.problem = {};
  out.not_finite.reset();
  // Lines are numbered from 0 at the block's start, not at from, so the line feeds before from
  // count.
  std::size_t line = static_cast<std::size_t>(
      std::count(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(from), '\n'));
  std::size_t pos = from;
  // The lines, with n_wanted fields read into spans and values and n_columns
  // columns given: in the common case of one, constants and locals that the
  // compiler keeps in registers.
  const std::span<const std::size_t> wanted = f.wanted;
  const std::size_t* const of_column = f.of_column.data();
  Parsed::Column* const columns = out.columns.data();
  const auto read_lines = [&](std::size_t n_wanted, std::size_t n_columns, Span* spans,
                              double* values) {
    bool last = false;
    while (pos < block.size()) {
      const std::string_view text = line_at(block, pos, last);
      const std::size_t fields =
          comment(text, layout.comments) ? 0 : split(text, wanted.first(n_wanted), spans);
      if (fields != 0) {
        if (fields != layout.fields) {
          // The column named is the first that is lacking or too many: with 3 fields expected, a
          // line of 2 gives column 2 and a line of 5 gives column 3, both from 0.
          out.problem = {Problem::FIELDS, line, std::min(fields, layout.fields), fields, {}};
          return;
        }
        // Every wanted field is parsed before a value is appended, so a line with a bad field adds
        // nothing and the columns keep equal lengths.
        for (std::size_t j = 0; j < n_wanted; ++j) {
          const std::string_view number = text.substr(spans[j].begin, spans[j].end - spans[j].begin);
          const std::optional<double> value =
              number.empty() && layout.empty_missing ? MISSING : parse_number(number);
          if (!value) {
            out.problem = {Problem::NOT_A_NUMBER, line, wanted[j], fields, std::string(number)};
            return;
          }
          // Only the first such value is noted, and it doesn't stop the reading. An empty field
          // read as missing counts, being NaN.
          if (!out.not_finite && !std::isfinite(*value)) out.not_finite = Where{line, wanted[j]};
          values[j] = *value;
        }
        for (std::size_t c = 0; c < n_columns; ++c) {
          const std::size_t j = n_wanted == 1 ? 0 : of_column[c];
          columns[c].values.push_back(values[j]);
          // Offsets are from the block's start, not the line's, and are held in 32 bits: a block
          // must stay below 4 GiB.
          columns[c].begins.push_back(static_cast<std::uint32_t>(pos + spans[j].begin));
          columns[c].ends.push_back(static_cast<std::uint32_t>(pos + spans[j].end));
        }
      }
      pos += text.size() + 1;
      if (!last) ++line;
    }
  };
  // One field may still feed several columns, as when a column is asked for twice, so both sizes
  // have to be 1 for the locals to do.
  if (f.wanted.size() == 1 && out.columns.size() == 1) {
    Span span;
    double value = 0;
    read_lines(1, 1, &span, &value);
  } else {
    read_lines(f.wanted.size(), out.columns.size(), f.spans.data(), f.values.data());
  }
  // After a problem, pos is still at the start of the bad line. Counting the line feeds from there
  // makes out.lines the number in the whole block, the same as when the reading reaches its end.
  if (pos < block.size())
    line += static_cast<std::size_t>(
        std::count(block.begin() + static_cast<std::ptrdiff_t>(pos), block.end(), '\n'));
  out.lines = line;
}

namespace {

// The columns, from 0, that a line of fields number of fields gives for
// those asked for (from 1, as find_start takes them), when its fields there
// are all numbers; and why not when they are not: a line of numbers that
// lacks a column asked for is a problem, any other a header.
struct Columns {
  std::vector<std::size_t> columns;
  Problem problem;
};

Columns columns_of(std::string_view text, std::size_t fields,
                   const std::vector<std::size_t>& asked, bool empty_missing) {
  std::vector<std::size_t> every(fields);
  for (std::size_t i = 0; i < fields; ++i) every[i] = i;
  std::vector<Span> spans(fields);
  split_fields(text, every, spans.data());
  const auto number = [&](std::size_t i) {
    const std::string_view field = text.substr(spans[i].begin, spans[i].end - spans[i].begin);
    return (empty_missing && field.empty()) || parse_number(field).has_value();
  };
  Columns out;
  std::optional<std::size_t> missing;
  bool header = false;
  for (const std::size_t c : asked) {
    if (c == NUMBER_COLUMNS) {
      // Columns asked for earlier may already be in the list, so only growth from here shows that
      // the line has a number.
      const std::size_t before = out.columns.size();
      for (std::size_t i = 0; i < fields; ++i)
        if (number(i)) out.columns.push_back(i);
      header = header || out.columns.size() == before;
    } else if (const std::size_t i = c == LAST_COLUMN ? fields - 1 : c - 1; i >= fields) {
      if (!missing) missing = i;
    } else {
      out.columns.push_back(i);
      header = header || !number(i);
    }
  }
  // For column 5, the line "1 2 3" is a problem with column 4 from 0, while "a b c" passes for a
  // header. One field that is no number is enough to make it a header, wherever it stands.
  if (missing && std::all_of(every.begin(), every.end(), number))
    out.problem = {Problem::NO_COLUMN, 0, *missing, fields, {}};
  // No columns and no problem is what tells find_start to go on to the next line.
  if (missing || header) out.columns.clear();
  return out;
}

}  // namespace

// Finds the names above the data: the last line before offset data that is neither blank nor a
// comment. The spans are offsets in head, one for each column of the layout, and nullopt where
// there is no such line or it is too short.
std::vector<std::optional<Span>> header_fields(std::string_view head, std::size_t data,
                                               const Layout& layout) {
  constexpr std::string_view MARK = "\xEF\xBB\xBF";
  std::optional<std::size_t> header;  // where its line starts
  bool last = false;
  for (std::size_t pos = head.substr(0, MARK.size()) == MARK ? MARK.size() : 0; pos < data;) {
    const std::string_view text = line_at(head.substr(0, data), pos, last);
    // Each later line replaces the one before, so of several header lines the one nearest the data
    // is used.
    if (!comment(text, layout.comments) && split_fields(text, {}, nullptr) != 0) header = pos;
    pos += text.size() + 1;
  }
  std::vector<std::optional<Span>> fields(layout.columns.size());
  if (!header) return fields;
  std::vector<std::size_t> wanted = layout.columns;
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  std::vector<Span> spans(wanted.size());
  const std::string_view text = line_at(head, *header, last);
  const std::size_t count = split_fields(text, wanted, spans.data());
  for (std::size_t c = 0; c < fields.size(); ++c) {
    const auto at = std::lower_bound(wanted.begin(), wanted.end(), layout.columns[c]);
    // A column past the header's last field has no span filled in by split_fields, so it must be
    // skipped before spans is read.
    if (layout.columns[c] >= count) continue;
    const Span& span = spans[static_cast<std::size_t>(at - wanted.begin())];
    fields[c] = Span{*header + span.begin, *header + span.end};
  }
  return fields;
}

// Tries each line until one gives columns or a problem. When head ends too soon to decide and
// at_end is false, start comes back as constructed, and the search has to begin again with a
// longer head.
Start find_start(std::string_view head, const std::vector<std::size_t>& columns, bool at_end,
                 std::string_view comments, bool empty_missing) {
  Start start;
  // A byte-order mark is copied, not read: it would make the first sample a header.
  constexpr std::string_view MARK = "\xEF\xBB\xBF";
  std::size_t pos = head.substr(0, MARK.size()) == MARK ? MARK.size() : 0;
  // An empty head, or one holding just the first byte or two of the mark, can't yet show whether
  // the mark is there.
  if (pos == 0 && !at_end && MARK.substr(0, head.size()) == head) return start;
  bool last = false;
  for (std::size_t line = 0; pos < head.size(); ++line) {
    const std::string_view text = line_at(head, pos, last);
    // A line without its line feed may be cut short: "12" could be the start of "125", so it is
    // judged only at the end of the input.
    if (last && !at_end) return start;
    const std::size_t fields = comment(text, comments) ? 0 : split_fields(text, {}, nullptr);
    if (fields != 0) {
      Columns found = columns_of(text, fields, columns, empty_missing);
      if (found.problem.kind != Problem::NONE) {
        start.kind = Start::PROBLEM;
        start.problem = found.problem;
        start.problem.line = line;
        start.data = pos;
        return start;
      }
      if (!found.columns.empty()) {
        start.kind = Start::DATA;
        // The layout's first line counts from 1, as told prints it, while problem.line counts from
        // 0.
        start.layout = {fields, std::move(found.columns), line + 1, std::string(comments),
                        empty_missing};
        start.data = pos;
        return start;
      }
    }
    // Tested after the line itself was tried, so data on a line that crosses the limit is still
    // found; only a header, comment or blank line that reaches past it ends the search.
    if (pos + text.size() + 1 > io::LONGEST_LINE) {
      start.kind = Start::PROBLEM;
      start.problem = {Problem::NO_DATA, line, 0, 0, {}};
      start.data = pos;
      return start;
    }
    pos += text.size() + 1;
  }
  if (at_end) {
    start.kind = Start::NO_DATA;
    start.data = head.size();
  }
  return start;
}

std::string at(std::size_t line, std::size_t column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

std::size_t line_in_block(std::string_view block, const Parsed::Column& column, std::size_t k) {
  // Gives the line of value k from 0, by counting line feeds from the block's start: the cost
  // grows with the offset, so it suits a single message better than a loop over values.
  return static_cast<std::size_t>(std::count(block.begin(), block.begin() + column.begins[k], '\n'));
}

std::string quoted(const std::string& field) { return '"' + io::shown(field) + '"'; }

std::string count_of(std::size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// Prints line as given and doesn't use p.line, which counts from 0 within a block or head: the
// caller passes the number to show. Columns are held from 0, hence the + 1 in each case that names
// one.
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
    case Problem::NO_DATA:
      return "line " + std::to_string(line) + ": no line of numbers in the first " +
             std::string(io::LONGEST_LINE_SIZE);
    case Problem::NONE:
      break;
  }
  return {};
}

}  // namespace talmo::filter
