// talmo filter: a data file's column smoothed, differentiated or
// integrated, every other byte of the file copied as it is.
#pragma once

#include <optional>
#include <string>

#include "talmo/filter.hpp"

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
  NOT_FINITE = 4,     // NaN or an infinity among the samples: every output
                      // written, those whose windows hold one not finite
};

struct Options {
  int np = 0;                 // the window
  std::optional<int> degree;  // of the polynomial; or
  std::optional<int> ns;      // NP - 1 - degree, as the dialogue asks for it
  int nd = 0;                 // -1 the running integral, 0 the value, k the k-th derivative
  std::string spacing = "1";  // between samples: a whole number, a decimal or a fraction
  talmo_edges edges = TALMO_EDGES_FIT;
  talmo_method method = TALMO_METHOD_AUTO;
  double cval = 0;                    // the filling of TALMO_EDGES_CONSTANT
  std::optional<std::size_t> column;  // from 1; none: each data line's last
  int digits = 0;                     // 1 to 17 significant digits; 0: the shortest exact
  std::string input_name;             // for messages; empty: standard input
};

// Why the options make no filter (one sentence without a full stop), or
// nothing when they do; this checks everything but what the weights need.
std::string check(const Options& options);

// Reads the data from in_fd to its end, writes the filtered data to out_fd
// and every message to err_fd, each as one line starting "talmo: ".
Status run(const Options& options, int in_fd, int out_fd, int err_fd);

}  // namespace talmo::filter
