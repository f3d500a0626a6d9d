// talmo filter [FILE]: a data file's column smoothed, differentiated or
// integrated with the weights of each sample's window.
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "auto_choice.h"
#include "commands.h"
#include "filter/edge_modes.h"
#include "filter/run.h"
#include "io/fd.h"
#include "io/interrupts.h"
#include "io/limits.h"
#include "io/messages.h"
#include "methods.h"
#include "number.h"
#include "options.h"
#include "request.h"
#include "talmo/exact.hpp"

namespace talmo::cli {
namespace {

const char* const HELP_BEFORE_EDGES =
    "Reads numbers from FILE (none or -: standard input) and writes them to\n"
    "standard output in the same layout, the samples' column replaced by the\n"
    "least-squares polynomial of each sample's window of NP samples: its value\n"
    "(--nd 0), a derivative (--nd 1, 2, ...) or, with --nd -1, the integral\n"
    "from the first sample. The polynomial has degree D (or NP - 1 - NS).\n"
    "--np auto, --degree auto or both take the pair that talmo choose finds by\n"
    "leave-one-out (with a fixed --np or --degree, over the other alone; the\n"
    "degrees from ND on), said on standard error; the input is then read twice.\n"
    "\n"
    "A line's fields are separated by blanks or tabs, or by a comma with any\n"
    "blanks around it (two commas hold an empty field). The samples are each\n"
    "line's field at --column K (counted from 1; by default the last); every\n"
    "other byte is copied as it is: the other columns, the blanks, blank lines,\n"
    "comment lines (whose first byte that is not blank is one of --comments\n"
    "CHARS, by default #), and a header, the first other line when its field\n"
    "at the column is not a number. Every data line has as many fields as the\n"
    "first.\n"
    "A sample is a decimal number (12, -1.5, .5, 2.5e-3), inf or nan.\n"
    "\n"
    "A sample's window holds NP samples: (NP - 1)/2 either side of it for an\n"
    "odd NP; for an even NP, NP/2 - 1 before it and NP/2 after, the output\n"
    "still taken at the sample itself. --position P takes the polynomial at\n"
    "P in the window instead (1 to NP, counted in samples, any fraction; a\n"
    "whole number for --nd -1): the window then holds floor(P) - 1 samples\n"
    "before the output's own and NP - floor(P) after; NP/2 + 0.5 gives an even\n"
    "window's output half-way between its middle samples, as scipy does.\n"
    "--edges says how the first and last samples' windows are filled, with the\n"
    "samples a b c d:\n";
const char* const HELP_AFTER_EDGES =
    "--nd -1 gives 0 at the first sample and adds, for each sample, the integral\n"
    "  of its own window's polynomial over half the spacing either side of it\n"
    "  (as far as the first and last samples).\n"
    "--spacing H is the samples' spacing: a derivative of order ND is divided\n"
    "  by H^ND, the integral multiplied by H.\n"
    "--digits N rounds each output to N significant digits; without it each has\n"
    "  the fewest digits that read back as the same double.\n"
    "\n"
    "Exit status: 0 every sample filtered, 1 the output could not be written\n"
    "(nor the copy of a pipe that --edges wrap keeps in a temporary file of\n"
    "TMPDIR), 2 a usage error, 3 the input could not be read, or holds a field\n"
    "that is not a number, a line with another number of fields than the\n"
    "first, a line longer than ";
const char* const HELP_AFTER_LONGEST_LINE =
    ", or fewer samples than NP (the message\n"
    "names the line and column; the output stops before the first output that\n"
    "this touches), 4 NaN or an infinity among the samples (the message names\n"
    "the first; every output is written, and those whose windows hold one are\n"
    "not finite, with --nd -1 every one from there on), 128 + the signal\n"
    "SIGINT, SIGTERM or SIGHUP stopped it after a whole line.\n";

// The edge modes' lines of the help, each mode's name before its help.
std::string edges_help() {
  constexpr std::size_t NAME_WIDTH = 10;
  std::string help;
  for (const filter::EdgeMode& mode : filter::EDGE_MODES) {
    std::string_view name = mode.name;
    std::string_view text = mode.help;
    for (;;) {
      const std::size_t lf = text.find('\n');
      help.append("  ").append(name).append(NAME_WIDTH - name.size(), ' ');
      help.append(text.substr(0, lf)).push_back('\n');
      if (lf == std::string_view::npos) break;
      text.remove_prefix(lf + 1);
      name = {};
    }
  }
  return help;
}

struct Options {
  std::string file;
  std::string np, degree, ns, nd, spacing, cval, column, digits, position, comments;
  std::string edges{filter::EDGE_MODES.front().name};
  std::string method = "auto";
};

talmo_edges read_edges(const std::string& name) {
  const filter::EdgeMode* mode = filter::edge_mode_named(name);
  if (mode == nullptr)
    throw UsageError("--edges must be " + filter::edge_mode_names() + ", not " + shown(name));
  return mode->edges;
}

// The degree, given as such or by --ns, checked against NP.
int read_smoothing(const Options& options, int np) {
  if (options.degree.empty() == options.ns.empty())
    throw UsageError("give one of --degree and --ns");
  int degree = 0;
  std::string misfit;
  if (!options.degree.empty()) {
    degree = read_degree(options.degree);
    misfit = degree_misfit(degree, np);
  } else {
    const int ns = read_ns(options.ns);
    misfit = ns_misfit(ns, np);
    degree = exact::degree_from_ns(np, ns);
  }
  if (!misfit.empty()) throw UsageError(misfit);
  return degree;
}

// The value that asks talmo choose's leave-one-out for the window or the degree.
constexpr const char* AUTO = "auto";

// --np auto and --degree auto, or nothing to choose.
std::optional<AutoChoice> auto_choice(const Options& options) {
  const bool np = options.np == AUTO, degree = options.degree == AUTO;
  if (!np && !degree) return std::nullopt;
  if (!options.ns.empty())
    throw UsageError(np ? "--np auto takes --degree, not --ns" : "--degree auto takes no --ns");
  AutoChoice a;
  if (!np) a.np = read_np(options.np, false);
  if (!degree) {
    if (options.degree.empty()) throw UsageError("give --degree (a degree or auto) with --np auto");
    a.degree = read_degree(options.degree);
  }
  return a;
}

filter::TextRequest read_request(const Options& options) {
  filter::TextRequest r;
  filter::Request& f = r.filter;
  if (options.np.empty()) throw UsageError("--np is missing: the number of samples in a window");
  if (options.np != AUTO && options.degree != AUTO) {
    f.np = read_np(options.np, false);
    f.degree = read_smoothing(options, f.np);
  }
  if (!options.nd.empty()) f.nd = read_nd(options.nd);
  if (const std::optional<Typed> spacing = read_spacing(options.spacing)) f.spacing = spacing->value;
  f.edges = read_edges(options.edges);
  f.method = read_choice("--method", METHODS, options.method);
  if (!options.position.empty())
    f.position = read_number("--position", options.position, "a number such as 2 or 2.5").value;
  if (f.position && options.np != AUTO) {  // a chosen window's position waits for the choice
    filter::Request in_window = f;
    in_window.np = read_np(options.np, false);
    if (const std::string misfit = filter::position_misfit(in_window); !misfit.empty())
      throw UsageError(misfit);
  }
  if (!options.cval.empty() && f.edges != TALMO_EDGES_CONSTANT)
    throw UsageError("--cval is the value beyond the ends of --edges constant: give that too");
  if (!options.cval.empty())
    f.cval =
        exact::to_double(read_number("--cval", options.cval, "a number such as 0 or -1.5").value);
  if (!options.column.empty()) r.column = read_column(options.column);
  r.digits = read_digits(options.digits);
  if (!options.comments.empty()) r.comments = options.comments;
  if (!options.file.empty() && options.file != "-") r.input_name = options.file;
  return r;
}

// The filter's statuses are the command line's.
Status status_of(filter::Status status, const io::Interrupts& interrupts) {
  switch (status) {
    case filter::OK:
      return Status::ANSWERED;
    case filter::OUTPUT_FAILED:
      return Status::OUTPUT_FAILED;
    case filter::USAGE:
      return Status::USAGE;
    case filter::BAD_DATA:
      return Status::REQUEST_FAILED;
    case filter::NOT_FINITE:
      return Status::NOT_FINITE;
    case filter::INTERRUPTED:
      return static_cast<Status>(static_cast<int>(Status::INTERRUPTED) + interrupts.signal());
  }
  return Status::REQUEST_FAILED;
}

Job prepare(const Options& options) {
  std::optional<AutoChoice> chosen = auto_choice(options);
  filter::TextRequest request = read_request(options);
  if (chosen) {
    chosen->nd = request.filter.nd;
    chosen->column = request.column;
    chosen->input_name = request.input_name;
  }
  return [request, chosen](Context& context) mutable {
    int in = context.in;
    if (!request.input_name.empty()) {
      in = io::keep_above_standard(::open(request.input_name.c_str(), O_RDONLY | O_CLOEXEC));
      if (in < 0) {
        context.messages.say(io::with_reason("cannot open " + shown(request.input_name), errno));
        return Status::REQUEST_FAILED;
      }
    }
    if (chosen) {
      const int given = in;
      const Status status = choose_for_filter(in, *chosen, context);
      if (given != in && given != context.in) ::close(given);
      if (status != Status::ANSWERED) {
        if (in != context.in) ::close(in);
        return status;
      }
      request.filter.np = *chosen->np;
      request.filter.degree = *chosen->degree;
    }
    // The filter writes in large blocks of its own, straight to the standard
    // descriptors.
    const io::Interrupts interrupts;
    const filter::Status status =
        filter::run(request, in, STDOUT_FILENO, STDERR_FILENO, &interrupts);
    if (in != context.in) ::close(in);
    return status_of(status, interrupts);
  };
}

}  // namespace

Prepare setup_filter(CLI::App& app) {
  auto options = std::make_shared<Options>();
  app.description("A data file's column smoothed, differentiated or integrated.");
  add_valued(app, "file", options->file, "the data; none or -: standard input", "FILE");
  add_valued(app, "--np", options->np,
             "samples in a window, 2 to 1001, or auto: chosen by leave-one-out (required)", "NP");
  add_valued(app, "--degree", options->degree, "the polynomial's degree, 0 to NP - 1, or auto",
             "D");
  add_valued(app, "--ns", options->ns, "or NS = NP - 1 - degree, as the dialogue asks", "NS");
  add_valued(app, "--nd", options->nd, "0 the value (default), k a derivative, -1 the integral",
             "ND");
  add_spacing_option(app, options->spacing);
  add_valued(app, "--edges", options->edges, filter::edge_mode_names(" (the default)"), "MODE");
  add_valued(app, "--position", options->position,
             "where in the window to take the polynomial, 1 to NP (default: the middle)", "P");
  add_valued(app, "--method", options->method,
             listed(METHODS, true) + ": how the outputs away from the edges are summed", "METHOD");
  add_valued(app, "--cval", options->cval, "the value beyond the ends for constant (default 0)",
             "V");
  add_column_option(app, options->column);
  add_digits_option(app, options->digits);
  add_valued(app, "--comments", options->comments,
             "the characters that start a comment line (default " +
                 std::string(filter::DEFAULT_COMMENTS) + ")",
             "CHARS");
  app.footer(HELP_BEFORE_EDGES + edges_help() + HELP_AFTER_EDGES +
             std::string(io::LONGEST_LINE_SIZE) + HELP_AFTER_LONGEST_LINE);
  return [options] { return prepare(*options); };
}

}  // namespace talmo::cli
