#include "filter/samples.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "io/messages.h"
#include "reader.h"

namespace talmo::filter {
namespace {

// Bytes read at a time, and about the size of the pieces parsed.
constexpr std::size_t PIECE = 1 << 20;

// The whole input; errno's value in error when a read failed.
std::string read_all(int fd, int& error) {
  std::string text;
  for (;;) {
    const std::size_t old = text.size();
    text.resize(old + PIECE);
    const ssize_t n = ::read(fd, text.data() + old, PIECE);
    if (n < 0 && errno == EINTR) {
      text.resize(old);
      continue;
    }
    text.resize(old + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (n < 0) error = errno;
    if (n <= 0) return text;
  }
}

// Where the piece from begin ends: after the first line feed PIECE bytes on,
// or at the end.
std::size_t piece_end(std::string_view text, std::size_t begin) {
  if (text.size() - begin <= PIECE) return text.size();
  const std::size_t lf = text.find('\n', begin + PIECE);
  return lf == std::string_view::npos ? text.size() : lf + 1;
}

}  // namespace

Samples read_samples(int fd, std::optional<std::size_t> column) {
  Samples out;
  int error = 0;
  const std::string text = read_all(fd, error);
  if (error != 0) {
    out.error = io::with_reason("cannot read the input", error);
    return out;
  }
  const Start start = find_start(text, {column.value_or(LAST_COLUMN)}, true);
  if (start.kind == Start::PROBLEM) {
    out.error = told(start.problem, start.problem.line + 1, start.layout);
    return out;
  }
  if (start.kind != Start::DATA) return out;
  std::size_t lines = 0;  // before the piece
  Parsed parsed;
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t end = piece_end(text, begin);
    const std::string_view piece(text.data() + begin, end - begin);
    parse_block(piece, begin == 0 ? start.data : 0, start.layout, parsed);
    if (parsed.not_finite) {
      out.error = at(lines + parsed.not_finite->line + 1, parsed.not_finite->column + 1) +
                  "the sample is not a finite number";
      return out;
    }
    const std::vector<double>& values = parsed.columns.front().values;
    out.values.insert(out.values.end(), values.begin(), values.end());
    if (parsed.problem.kind != Problem::NONE) {
      out.error = told(parsed.problem, lines + parsed.problem.line + 1, start.layout);
      return out;
    }
    lines += parsed.lines;
    begin = end;
  }
  return out;
}

}  // namespace talmo::filter
