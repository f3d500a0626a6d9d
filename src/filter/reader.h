// The text of a data file: lines of fields, one of which holds the samples.
//
// A line's fields are separated by blanks, or by a comma with any blanks
// around it (blanks being spaces, tabs and carriage returns); between two
// commas, before a comma that starts the line and after one that ends it
// stands an empty field. Blanks at either end of a line belong to no field.
// A line of blanks only holds no field and no sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "filter/run.h"

namespace talmo::filter {

// Where a line's samples are and how many fields every data line has.
//
// A caller reads several fields of each line by listing their columns: it
// passes find_start the columns it wants, from 1, in the order it wants
// their values (LAST_COLUMN: each data line's last field; NUMBER_COLUMNS:
// every field of the first data line that is a number), and gets a layout
// whose columns are those fields, from 0, in that order. parse_block then
// gives, for each of them in turn (Parsed::columns[i] for columns[i]), every
// data line's number and its field's place, and format_block replaces the
// fields of whichever of them the caller names. An abscissa, the samples
// and their uncertainties, say, are {x, y, sigma}: columns[0] holds the
// abscissae, columns[1] the samples, columns[2] the uncertainties. A column
// may be listed twice; it is then read twice.
struct Layout {
  std::size_t fields = 0;
  std::vector<std::size_t> columns;  // from 0, in the caller's order
  std::size_t first_line = 0;        // of the data, from 1: what other lines are measured against
  std::string comments{DEFAULT_COMMENTS};
  bool empty_missing = false;  // an empty field is read as NaN, a missing value
};

// A field of a line: its first byte, and one past its last.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The number of fields of a line (without its line feed), and in spans[i]
// the span of the field at wanted[i] (from 0, increasing), for those the
// line has.
std::size_t split_fields(std::string_view line, std::span<const std::size_t> wanted, Span* spans);

// A whole field as a number: an optional sign, digits with an optional
// point and exponent, or inf, infinity or nan (in any case); the nearest
// double, with an infinity of its sign beyond the largest. None for
// anything else, including blanks.
std::optional<double> parse_number(std::string_view field);

// What stops the reading of the data.
struct Problem {
  // FIELDS: a line with other than the layout's number of fields;
  // NO_COLUMN: a line of numbers before the data too short for a column
  // asked for; TOO_LONG: a line longer than the input reads
  // (io::LONGEST_LINE); NO_DATA: lines before the first data line longer
  // than that together.
  enum Kind { NONE, NOT_A_NUMBER, FIELDS, NO_COLUMN, TOO_LONG, NO_DATA } kind = NONE;
  std::size_t line = 0;    // the line, counted from 0 in its block
  std::size_t column = 0;  // the field, from 0
  std::size_t fields = 0;  // of that line
  std::string text;        // the field that is not a number
};

// Where a message about the input points: "line 12, column 3: " (both from 1).
std::string at(std::size_t line, std::size_t column);
// A field in quotes, which show an empty one.
std::string quoted(const std::string& field);
// A count and its word, plural unless it is 1: "1 sample", "3 columns".
std::string count_of(std::size_t n, const char* what);
// A problem in words, at line (from 1) of the input whose data have the layout.
std::string told(const Problem& p, std::size_t line, const Layout& layout);

// A field of the data: its line, counted from 0 in its block, and its column, from 0.
struct Where {
  std::size_t line = 0;
  std::size_t column = 0;
};

// A block of lines read: for each column of the layout, in its order, the
// samples of the data lines in order, each with its field's place in the
// block.
struct Parsed {
  struct Column {
    std::vector<double> values;
    std::vector<std::uint32_t> begins;
    std::vector<std::uint32_t> ends;
  };
  std::vector<Column> columns;
  std::size_t lines = 0;            // line feeds in the block
  Problem problem;                  // the first; the samples stop before its line
  std::optional<Where> not_finite;  // the first sample that is not finite

  // The data lines read, each of which has a sample in every column.
  std::size_t count() const { return columns.empty() ? 0 : columns.front().values.size(); }
};

// The line, counted from 0 in its block, of a column's sample k.
std::size_t line_in_block(std::string_view block, const Parsed::Column& column, std::size_t k);

// Reads the lines of a block (whole lines, the last of the input perhaps
// without its line feed; less than 4 GiB, as the places are 32-bit) from
// byte from on, which starts a line; the lines before it count, but are not
// read.
void parse_block(std::string_view block, std::size_t from, const Layout& layout, Parsed& out);

// What the first lines of the input say, read up to the first data line.
struct Start {
  enum Kind { MORE, DATA, NO_DATA, PROBLEM } kind = MORE;
  Layout layout;
  // Where the first data line starts; else how far the lines before it
  // reach: to the problem's line, or the end of head.
  std::size_t data = 0;
  Problem problem;
};

// Looks at the first lines of the input, held in head (whole lines, but the
// last one when at_end), a byte-order mark before them left out. The first
// data line is the first line of numbers: of those neither blank nor a
// comment, the first whose fields at the columns asked for (from 1, as
// Layout says) are all numbers; with NUMBER_COLUMNS, the first with a
// number in any field. The lines before it are a header, copied as they
// are, but for a line all of whose fields are numbers and which lacks a
// column asked for (NO_COLUMN), and they take at most io::LONGEST_LINE
// bytes (NO_DATA). The first data line fixes the layout, comments included.
// MORE: head does not reach the first data line.
// The fields of the header, the last line before the data (which start at
// byte `data` of head) that is neither blank nor a comment, at each of the
// layout's columns, as places in head; none for a column it lacks, and none
// at all without such a line.
std::vector<std::optional<Span>> header_fields(std::string_view head, std::size_t data,
                                               const Layout& layout);

// With empty_missing, an empty field counts as a number (NaN) in the columns
// asked for, in the first data line and in the layout.
Start find_start(std::string_view head, const std::vector<std::size_t>& columns, bool at_end,
                 std::string_view comments = DEFAULT_COMMENTS, bool empty_missing = false);

}  // namespace talmo::filter
