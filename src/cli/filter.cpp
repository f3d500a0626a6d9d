// talmo filter [FILE]: a data file's column smoothed, differentiated or
// integrated with the weights of each sample's window.
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <memory>
#include <string>

#include "commands.h"
#include "filter/run.h"
#include "io/messages.h"
#include "methods.h"
#include "number.h"
#include "options.h"
#include "request.h"
#include "talmo/exact.hpp"

namespace talmo::cli {
namespace {

const char* const HELP =
    "Reads numbers from FILE (none or -: standard input) and writes them to\n"
    "standard output in the same layout, the samples' column replaced by the\n"
    "least-squares polynomial of each sample's window of NP samples: its value\n"
    "(--nd 0), a derivative (--nd 1, 2, ...) or, with --nd -1, the integral\n"
    "from the first sample. The polynomial has degree D (or NP - 1 - NS).\n"
    "\n"
    "A line's fields are separated by blanks or tabs, or by a comma with any\n"
    "blanks around it (two commas hold an empty field). The samples are each\n"
    "line's field at --column K (counted from 1; by default the last); every\n"
    "other byte is copied as it is: the other columns, the blanks, blank lines,\n"
    "and a header, the first line that is not blank when its field at the\n"
    "column is not a number. Every data line has as many fields as the first.\n"
    "A sample is a decimal number (12, -1.5, .5, 2.5e-3), inf or nan.\n"
    "\n"
    "A sample's window holds NP samples: (NP - 1)/2 either side of it for an\n"
    "odd NP; for an even NP, NP/2 - 1 before it and NP/2 after, the output\n"
    "still taken at the sample itself. --edges says how the first and last\n"
    "samples' windows are filled, with the samples a b c d:\n"
    "  fit       the first and last full windows, their polynomials taken at\n"
    "            those samples' own places (the default)\n"
    "  mirror    d c b | a b c d | c b a\n"
    "  nearest   a a a | a b c d | d d d\n"
    "  wrap      b c d | a b c d | a b c\n"
    "  constant  v v v | a b c d | v v v, v given by --cval V (default 0)\n"
    "--nd -1 gives 0 at the first sample and adds, for each sample, the integral\n"
    "  of its own window's polynomial over half the spacing either side of it\n"
    "  (as far as the first and last samples).\n"
    "--spacing H is the samples' spacing: a derivative of order ND is divided\n"
    "  by H^ND, the integral multiplied by H.\n"
    "--digits N rounds each output to N significant digits; without it each has\n"
    "  the fewest digits that read back as the same double.\n"
    "\n"
    "Exit status: 0 every sample filtered, 1 the output could not be written,\n"
    "2 a usage error, 3 the input could not be read, or holds a field that is\n"
    "not a number, a line with another number of fields than the first, or\n"
    "fewer samples than NP (the message names the line and column; the output\n"
    "stops before the first output that this touches), 4 NaN or an infinity\n"
    "among the samples (the message names the first; every output is written,\n"
    "and those whose windows hold one are not finite, with --nd -1 every one\n"
    "from there on).\n";

struct Options {
  std::string file;
  std::string np, degree, ns, nd, spacing, edges = "fit", cval, column, digits;
  std::string method = "auto";
};

talmo_edges edges_named(const std::string& name) {
  if (name == "mirror") return TALMO_EDGES_MIRROR;
  if (name == "nearest") return TALMO_EDGES_NEAREST;
  if (name == "wrap") return TALMO_EDGES_WRAP;
  if (name == "constant") return TALMO_EDGES_CONSTANT;
  return TALMO_EDGES_FIT;
}

// The degree of --degree or of --ns, checked against NP.
void read_smoothing(const Options& options, filter::Options& o) {
  if (options.degree.empty() == options.ns.empty())
    throw UsageError("give one of --degree and --ns");
  std::string misfit;
  if (!options.degree.empty()) {
    o.degree = read_degree(options.degree);
    misfit = degree_misfit(*o.degree, o.np);
  } else {
    o.ns = read_ns(options.ns);
    misfit = ns_misfit(*o.ns, o.np);
  }
  if (!misfit.empty()) throw UsageError(misfit);
}

Job prepare(const Options& options) {
  filter::Options o;
  if (options.np.empty()) throw UsageError("--np is missing: the number of samples in a window");
  o.np = read_np(options.np, false);
  read_smoothing(options, o);
  if (!options.nd.empty()) o.nd = read_nd(options.nd);
  if (const std::optional<Typed> spacing = read_spacing(options.spacing)) o.spacing = spacing->text;
  o.edges = edges_named(options.edges);
  o.method = read_choice("--method", METHODS, options.method);
  if (!options.cval.empty())
    o.cval =
        exact::to_double(read_number("--cval", options.cval, "a number such as 0 or -1.5").value);
  if (!options.column.empty()) o.column = read_column(options.column);
  o.digits = read_digits(options.digits);
  if (!options.file.empty() && options.file != "-") o.input_name = options.file;
  return [o](Context& context) {
    int in = context.in;
    if (!o.input_name.empty()) {
      in = ::open(o.input_name.c_str(), O_RDONLY | O_CLOEXEC);
      if (in < 0) {
        context.messages.say(io::with_reason("cannot open " + shown(o.input_name), errno));
        return static_cast<Status>(filter::BAD_DATA);
      }
    }
    // The filter writes in large blocks of its own, straight to the standard
    // descriptors; its statuses extend the command line's (see the help).
    const filter::Status status = filter::run(o, in, STDOUT_FILENO, STDERR_FILENO);
    if (in != context.in) ::close(in);
    return static_cast<Status>(status);
  };
}

}  // namespace

Prepare setup_filter(CLI::App& app) {
  auto options = std::make_shared<Options>();
  app.description("A data file's column smoothed, differentiated or integrated.");
  add_valued(app, "file", options->file, "the data; none or -: standard input", "FILE");
  add_valued(app, "--np", options->np, "samples in a window, 2 to 1001 (required)", "NP");
  add_valued(app, "--degree", options->degree, "the polynomial's degree, 0 to NP - 1", "D");
  add_valued(app, "--ns", options->ns, "or NS = NP - 1 - degree, as the dialogue asks", "NS");
  add_valued(app, "--nd", options->nd, "0 the value (default), k a derivative, -1 the integral",
             "ND");
  add_spacing_option(app, options->spacing);
  add_valued(app, "--edges", options->edges, "fit (the default), mirror, nearest, wrap or constant",
             "MODE")
      ->check(CLI::IsMember({"fit", "mirror", "nearest", "wrap", "constant"}));
  add_valued(app, "--method", options->method,
             listed(METHODS, true) + ": how the outputs away from the edges are summed", "METHOD");
  add_valued(app, "--cval", options->cval, "the value beyond the ends for constant (default 0)",
             "V");
  add_column_option(app, options->column);
  add_digits_option(app, options->digits);
  app.footer(HELP);
  return [options] { return prepare(*options); };
}

}  // namespace talmo::cli
