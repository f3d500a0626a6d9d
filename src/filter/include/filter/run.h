// talmo filter: a data file's columns smoothed, differentiated or
// integrated, every other byte of the file copied as it is.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filter/request.h"
#include "filter/uneven.h"
#include "io/interrupts.h"
#include "io/limits.h"

namespace talmo::filter {

// How a run ends.
enum Status {
  OK = 0,
  OUTPUT_FAILED = 1,  // the output could not be written
  USAGE = 2,          // the options make no filter
  BAD_DATA = 3,       // the input could not be read, or holds a field that is not a
                      // number, a line with other than the first data line's number
                      // of fields, or fewer samples than the window: the output
                      // stops before the first output that this touches
  NOT_FINITE = 4,     // NaN or an infinity among the samples, outputs with too
                      // few samples, or outputs beyond the doubles' range from
                      // finite samples: every output written
  INTERRUPTED = 5,    // a signal that the Interrupts caught: the output ends
                      // with a whole line
};

// The characters that start a comment line, by default: a line whose first
// byte that is not blank is one of them is copied as it is, anywhere.
constexpr std::string_view DEFAULT_COMMENTS = "#";

// In a list of columns from 1: each data line's last field, and every field
// of the first data line that is a number.
constexpr std::size_t LAST_COLUMN = 0;
constexpr std::size_t NUMBER_COLUMNS = static_cast<std::size_t>(-1);
// The most fields a line can hold: the longest line of commas.
constexpr std::size_t MOST_FIELDS = io::LONGEST_LINE + 1;

// A run: the filter, and how the text is read and written around it.
struct TextRequest {
  Request filter;
  // The samples' columns, from 1 (or LAST_COLUMN, NUMBER_COLUMNS), each
  // filtered alike; each appears once.
  std::vector<std::size_t> columns{LAST_COLUMN};
  std::string comments{DEFAULT_COMMENTS};
  int digits = 0;                     // 1 to io::MOST_DIGITS significant digits; 0: the shortest
  std::string input_name;             // for messages; empty: standard input
  // Uneven abscissae, gaps left out, uncertainties: filtered by
  // talmo_filter_uneven in place of filter's weights (which then has only
  // its nd and the spacing that UnevenRequest takes from them).
  std::optional<UnevenRequest> uneven;
};

// Reads the data from in_fd to its end, writes the filtered data to out_fd
// and every message to err_fd, each as one line starting "talmo: ". A
// request that makes no filter is USAGE, with make_plan's sentence. With
// interrupts, a signal caught stops the run.
Status run(const TextRequest& request, int in_fd, int out_fd, int err_fd,
           const io::Interrupts* interrupts = nullptr);

}  // namespace talmo::filter
