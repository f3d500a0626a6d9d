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
#include <string>
#include <string_view>
#include <vector>

#include "filter/run.h"

namespace talmo::filter {

// Where a line's sample is and how many fields every data line has.
struct Layout {
  std::size_t fields = 0;
  std::size_t column = 0;      // from 0
  std::size_t first_line = 0;  // of the data, from 1: what other lines are measured against
  std::string comments{DEFAULT_COMMENTS};
};

// A field of a line: its first byte, and one past its last.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The number of fields of a line (without its line feed), and in *field
// the span of the field at column (from 0) when there is one.
std::size_t split_fields(std::string_view line, std::size_t column, Span* field);

// A whole field as a number: an optional sign, digits with an optional
// point and exponent, or inf, infinity or nan (in any case); the nearest
// double, with an infinity of its sign beyond the largest. None for
// anything else, including blanks.
std::optional<double> parse_number(std::string_view field);

// What stops the reading of the data.
struct Problem {
  // FIELDS: a line with other than the layout's number of fields;
  // NO_COLUMN: a first data line too short for the column asked for;
  // TOO_LONG: a line longer than the input reads (io::LONGEST_LINE).
  enum Kind { NONE, NOT_A_NUMBER, FIELDS, NO_COLUMN, TOO_LONG } kind = NONE;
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

// A block of lines read: its samples in order, each with its field's place
// in the block.
struct Parsed {
  std::vector<double> values;
  std::vector<std::uint32_t> begins;
  std::vector<std::uint32_t> ends;
  std::size_t lines = 0;                  // line feeds in the block
  Problem problem;                        // the first; the samples stop before its line
  std::optional<std::size_t> not_finite;  // the first line, from 0, whose sample is not finite
};

// Reads the lines of a block (whole lines, the last of the input perhaps
// without its line feed; less than 4 GiB, as the places are 32-bit) from
// byte from on, which starts a line; the lines before it count, but are not
// read.
void parse_block(std::string_view block, std::size_t from, const Layout& layout, Parsed& out);

// What the first lines of the input say, read up to the first data line.
struct Start {
  enum Kind { MORE, DATA, NO_DATA, PROBLEM } kind = MORE;
  Layout layout;
  std::size_t data = 0;  // where the first data line starts
  Problem problem;
};

// Looks at the first lines of the input, held in head (whole lines, but the
// last one when at_end), a byte-order mark before them left out: the first
// that is neither blank nor a comment is a header when its field at the
// column (from 1; none: the last) is not a number, and the first data line
// fixes the layout, comments included. MORE: head does not reach the first
// data line.
Start find_start(std::string_view head, std::optional<std::size_t> column, bool at_end,
                 std::string_view comments = DEFAULT_COMMENTS);

}  // namespace talmo::filter
