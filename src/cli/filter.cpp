// talmo filter [FILE]: a data file's column smoothed, differentiated or
// integrated with the weights of each sample's window.
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "auto_choice.h"
#include "commands.h"
#include "filter/edge_modes.h"
#include "filter/run.h"
#include "filter/uneven.h"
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

// The help's footer is cut into pieces because setup_filter puts computed text between them: the
// edge modes' lines after this one, then two limits. A piece therefore may end or begin in the
// middle of a sentence, and its last line break or first blank belongs to the layout.
const char* const HELP_BEFORE_EDGES =
    "Reads numbers from FILE (none or -: standard input) and writes them to\n"
    "standard output in the same layout, the samples' columns replaced by the\n"
    "least-squares polynomial of each sample's window of NP samples: its value\n"
    "(--nd 0), a derivative (--nd 1, 2, ...) or, with --nd -1, the integral\n"
    "from the first sample. The polynomial has degree D (or NP - 1 - NS).\n"
    "--np auto, --degree auto or both take the pair that talmo choose finds by\n"
    "leave-one-out (with a fixed --np or --degree, over the other alone; the\n"
    "degrees from ND on), said on standard error; the input is then read twice\n"
    "(a pipe's from a copy in memory).\n"
    "\n"
    "A line's fields are separated by blanks or tabs, or by a comma with any\n"
    "blanks around it (two commas hold an empty field). The samples are each\n"
    "line's fields at --column LIST (counted from 1: a column K, a list with\n"
    "ranges such as 2,4-7, each column once, or all: every field of the first\n"
    "data line that is a number; by default the last), each column filtered\n"
    "alike in one pass. Every other byte is copied as it is: the other columns,\n"
    "the blanks, blank lines, comment lines (whose first byte that is not blank\n"
    "is one of --comments CHARS, by default #), and the header: every line\n"
    "before the first data line, the first whose fields at the columns are\n"
    "all numbers (with all: which holds a number). Every data line has as\n"
    "many fields as the first.\n"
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
// Ends at "(at most" so that the number of samples a span may hold, filter::MOST_SPAN_SAMPLES,
// starts the next line of the help.
const char* const HELP_AFTER_EDGES =
    "--nd -1 gives 0 at the first sample and adds, for each sample, the integral\n"
    "  of its own window's polynomial over half the spacing either side of it\n"
    "  (as far as the first and last samples).\n"
    "--spacing H is the samples' spacing: a derivative of order ND is divided\n"
    "  by H^ND, the integral multiplied by H.\n"
    "--digits N rounds each output to N significant digits; without it each has\n"
    "  the fewest digits that read back as the same double.\n"
    "\n"
    "Uneven and gappy samples: --x K takes the abscissae from field K\n"
    "(increasing), and each output is the weighted least-squares polynomial of\n"
    "its window's present samples taken at its own abscissa; a derivative is in\n"
    "the abscissae's units. Without --x the abscissae are 0, H, 2H, ... With\n"
    "any of --x, --span, --sigma, --errors, --min-points, --keep-gaps or\n"
    "--missing omit, a missing sample (nan or an empty field) is left out of\n"
    "every fit, and its output is its window's fit there unless --keep-gaps.\n"
    "The window is NP samples (placed as --edges fit places them) or, with\n"
    "--span W, every sample within W/2 of the output's abscissa (at most\n";
const char* const HELP_AFTER_MOST_SPAN =
    " samples). --sigma K weighs each sample by 1/sigma^2 (sigma > 0 where\n"
    "the sample is given). --errors writes each output's standard error in a\n"
    "field added right after it, with the line's separator, named NAME_err\n"
    "under a header's NAME: propagated from sigma, or without --sigma from the\n"
    "window's residuals. An output whose window has fewer than\n"
    "max(D + 1, --min-points) present samples is nan, and they are counted on\n"
    "standard error (status 4). Only --edges fit; --nd -1 without --errors.\n"
    "\n";
const char* const HELP_AFTER_STATUS =
    "Exit status: 0 every sample filtered, 1 the output could not be written\n"
    "(nor the copy of a pipe that --edges wrap keeps in a temporary file of\n"
    "TMPDIR), 2 a usage error, 3 the input could not be read, or holds a field\n"
    "that is not a number, a line with another number of fields than the\n"
    "first, a line longer than ";
const char* const HELP_AFTER_LONGEST_LINE =
    ", or fewer samples than NP, or an abscissa\n"
    "missing, not finite or not above the one before, a sigma missing or not\n"
    "above 0 where its sample is given, a span holding too many samples (the\n"
    "message names the line and column; the output stops before the first\n"
    "output that this touches), 4 NaN or an infinity among the samples (not\n"
    "missing ones left out; the message names the first; every output is\n"
    "written, and those whose windows hold one are not finite, with --nd -1\n"
    "every one from there on), outputs whose windows hold too few samples, or\n"
    "outputs or their standard errors beyond the range of the doubles from\n"
    "finite samples (written as inf or nan; the first is named),\n"
    "128 + the signal SIGINT, SIGTERM or SIGHUP stopped it after a whole line.\n";

// The edge modes' lines of the help, each mode's name before its help.
std::string edges_help() {
  // A mode's name must have at most this many characters: the padding is NAME_WIDTH - name.size()
  // in an unsigned type, which would wrap round to a huge count for a longer one.
  constexpr std::size_t NAME_WIDTH = 10;
  std::string help;
  for (const filter::EdgeMode& mode : filter::EDGE_MODES) {
    std::string_view name = mode.name;
    std::string_view text = mode.help;
    // Writes one line of the mode's help a turn. The name is cleared after the first, so
    // continuation lines get ten blanks in its place and line up under the first line's text, at
    // column 12.
    for (;;) {
      const std::size_t lf = text.find('\n');
      help.append("  ").append(name).append(NAME_WIDTH - name.size(), ' ');
      // On the last line lf is npos, and substr then takes all that is left. The test for the end
      // comes after this, so that line is written too.
      help.append(text.substr(0, lf)).push_back('\n');
      if (lf == std::string_view::npos) break;
      text.remove_prefix(lf + 1);
      name = {};
    }
  }
  return help;
}

// The options' text just as typed, filled by the command line's parse and turned into numbers only
// by read_request and the functions it calls. An empty string means that the option was not given,
// which holds because add_valued refuses an empty value.
struct Options {
  std::string file;
  std::string np, degree, ns, nd, spacing, cval, column, digits, position, comments;
  std::string edges, method;  // empty: the first of their tables
  // Uneven abscissae, gaps and uncertainties.
  std::string x, span, sigma, min_points, missing;
  bool errors = false;
  bool keep_gaps = false;

  // Whether an option of the uneven filter is given.
  bool uneven() const {
    // One of these is enough to send read_request down its uneven branch. --missing counts only
    // with the value omit; propagate beside another of these options still gets there and is
    // refused by refuse_beside_uneven.
    return !x.empty() || !span.empty() || !sigma.empty() || !min_points.empty() || errors ||
           keep_gaps || chosen(MISSING, missing) == filter::Missing::OMIT;
  }
};

talmo_edges read_edges(const std::string& name) {
  // The first entry of EDGE_MODES is the default, so reordering that table changes what a command
  // without --edges does.
  if (name.empty()) return filter::EDGE_MODES.front().edges;
  const filter::EdgeMode* mode = filter::edge_mode_named(name);
  if (mode == nullptr)
    throw UsageError("--edges must be " + filter::edge_mode_names() + ", not " + shown(name));
  return mode->edges;
}

// The degree, given as such or by --ns, checked against NP.
int read_smoothing(const Options& options, int np) {
  // The two are equal both when neither option is given and when both are, so one test refuses
  // either mistake.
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
    // With NP 5 and NS 2 the degree is 5 - 1 - 2 = 2. It is computed even for an NS that does not
    // fit, but the misfit found just above is thrown before the degree can be returned.
    degree = exact::degree_from_ns(np, ns);
  }
  // The work is judged only for a degree that fits NP, so the message names the first thing wrong
  // and work_misfit is not asked about a pair already refused.
  if (misfit.empty()) misfit = work_misfit(degree, np);
  if (!misfit.empty()) throw UsageError(misfit);
  return degree;
}

// The value that asks talmo choose's leave-one-out for the window or the degree.
constexpr const char* AUTO = "auto";

// The options that make the filter fit each window where it stands.
constexpr const char* UNEVEN_OPTIONS =
    "--x, --span, --sigma, --errors, --min-points, --keep-gaps or --missing omit";

// --np auto and --degree auto, or nothing to choose.
std::optional<AutoChoice> auto_choice(const Options& options) {
  const bool np = options.np == AUTO, degree = options.degree == AUTO;
  if (!np && !degree) return std::nullopt;
  // NS gives a degree only together with a known NP, and it would fix the degree that --degree
  // auto is to choose, so it is refused beside either auto.
  if (!options.ns.empty())
    throw UsageError(np ? "--np auto takes --degree, not --ns" : "--degree auto takes no --ns");
  // A member left unset is one to be chosen: --np 7 --degree auto sets np to 7 and leaves degree
  // empty. The job in prepare reads both once the choice has been made.
  AutoChoice a;
  if (!np) a.np = read_np(options.np, false);
  if (!degree) {
    if (options.degree.empty()) throw UsageError("give --degree (a degree or auto) with --np auto");
    a.degree = read_degree(options.degree);
  }
  return a;
}

// How the text is read and written around the filter.
void read_text_side(const Options& options, filter::TextRequest& r) {
  r.digits = read_digits(options.digits);
  if (!options.comments.empty()) r.comments = options.comments;
  // Both no FILE and "-" leave input_name empty, which the job takes as the sign to read
  // context.in instead of opening a file.
  if (!options.file.empty() && options.file != "-") r.input_name = options.file;
}

// The options that the uneven filter takes the place of, or takes only one value of.
void refuse_beside_uneven(const Options& options) {
  // Each caller gives only the start of the sentence; the list of uneven options and the reason
  // are added here, so the text passed has to read well before " with ".
  const auto refuse = [](const std::string& what) {
    throw UsageError(what + " with " + UNEVEN_OPTIONS + ", which fit each window where it stands");
  };
  if (!options.x.empty() && !options.spacing.empty())
    throw UsageError("--spacing is the spacing of evenly spaced samples: not with --x, whose "
                     "column gives the abscissae");
  if (options.np == AUTO || options.degree == AUTO) refuse("no --np auto nor --degree auto");
  if (!options.ns.empty()) refuse("give --degree, not --ns,");
  if (!options.position.empty()) refuse("no --position: each output is taken at its own abscissa,");
  if (!options.method.empty()) refuse("no --method");
  // Without --edges this compares the table's first mode, so that mode has to be the fit one, or
  // every uneven command that leaves --edges out would be refused here.
  if (read_edges(options.edges) != TALMO_EDGES_FIT) refuse("--edges fit only");
  if (!options.nd.empty() && read_nd(options.nd) < 0 && options.errors)
    throw UsageError("--nd -1, the running integral, has no --errors");
  // Leaving --missing out is accepted, since the uneven filter omits missing samples anyway; only
  // a value typed in that asks for something else is refused.
  if (!options.missing.empty() &&
      read_choice("--missing", MISSING, options.missing) != filter::Missing::OMIT)
    throw UsageError("--missing " + options.missing +
                     " is not for --x, --span, --sigma, --errors, --min-points or --keep-gaps, "
                     "which leave missing samples out of each fit: --missing omit only");
}

// A count of samples, 0 on.
int read_count(std::string_view option, const std::string& text) {
  const std::optional<mpq_class> value = parse_number(option, text);
  // The value is an exact fraction, so a denominator of 1 is what makes it whole: 2.5 is 5/2 and
  // fails. The bound by INT_MAX has to come before the conversion, which would otherwise cut off a
  // larger number.
  if (!value || value->get_den() != 1 || *value < 0 || *value > INT_MAX)
    throw UsageError(std::string(option) + " must be a whole number from 0 on, not " + shown(text));
  return static_cast<int>(value->get_num().get_si());
}

// What the uneven options ask for. Without --x the abscissae are the
// samples' numbers, a span counted in spacings.
filter::UnevenRequest read_uneven(const Options& options, const filter::TextRequest& r) {
  // Comes first so that options which cannot go with the uneven filter are named as such, before
  // --np, --ns or --span is read or reported missing.
  refuse_beside_uneven(options);
  filter::UnevenRequest u;
  talmo_uneven_design& d = u.design;
  if (options.np.empty() == options.span.empty())
    throw UsageError("give one of --np NP and --span W: the samples in a window, or its width");
  if (options.degree.empty()) throw UsageError("--degree is missing: the polynomial's degree");
  d.degree = read_degree(options.degree);
  if (!options.np.empty()) {
    d.np = read_np(options.np, false);
    if (const std::string misfit = degree_misfit(d.degree, d.np); !misfit.empty())
      throw UsageError(misfit);
  } else {
    const mpq_class span = read_number("--span", options.span, "a width such as 2.5").value;
    if (span <= 0) throw UsageError("--span must be above 0, not " + shown(options.span));
    // Without --x the abscissae are the samples' numbers, so the width is turned into spacings:
    // --span 2.5 with --spacing 0.5 becomes 5. The division is exact and only its result is
    // rounded to a double. With --x the width is already in the abscissae's units.
    d.span = exact::to_double(options.x.empty() ? mpq_class(span / r.filter.spacing) : span);
    // A second test is needed after the rounding, because a fraction above 0 can still be too
    // small or too large for a double.
    if (!std::isfinite(d.span) || d.span <= 0)
      throw UsageError("--span must be within the range of a double, not " + shown(options.span));
  }
  d.nd = r.filter.nd;
  if (!options.min_points.empty()) d.min_points = read_count("--min-points", options.min_points);
  d.keep_gaps = options.keep_gaps ? 1 : 0;
  if (!options.x.empty()) {
    // With --x the scale is left as it is, since the derivative already comes out in the units of
    // the abscissae read from the file.
    u.x_column = read_column(options.x, "--x");
  } else {
    // A derivative is divided by H^ND, the integral multiplied by H.
    mpq_class power = 1;
    // The scale is a divisor. For --nd 2 and H = 0.5 the loop gives 0.25; for --nd 0 it does not
    // run and leaves 1. The integral's divisor is 1/H, here 2, since dividing by that multiplies
    // by H.
    for (int k = 0; k < d.nd; ++k) power *= r.filter.spacing;
    if (d.nd < 0) power = 1 / r.filter.spacing;
    u.scale = exact::to_double(power);
  }
  if (!options.sigma.empty()) u.sigma_column = read_column(options.sigma, "--sigma");
  u.errors = options.errors;
  // Two columns clash only when both are known, so leaving out both --x and --sigma does not count
  // as naming one column twice.
  const auto same = [](const std::optional<std::size_t>& a, const std::optional<std::size_t>& b) {
    return a && b && *a == *b;
  };
  std::optional<std::size_t> column;
  // The last column has no number until a line has been read, so by default only --x and --sigma
  // can be compared with each other. Looking at the front alone is enough because read_request has
  // already held the uneven filter to one column.
  if (r.columns.front() != filter::LAST_COLUMN) column = r.columns.front();
  if (same(u.x_column, column) || same(u.sigma_column, column) || same(u.x_column, u.sigma_column))
    throw UsageError("--column, --x and --sigma must name three different columns");
  // The design is checked as a whole, so this has to stay after the last assignment to d.
  if (const std::string problem = filter::uneven_design_problem(d); !problem.empty())
    throw UsageError(problem);
  return u;
}

// Turns the options' text into the filter's request, by one of two ways: the uneven options fill
// request.uneven and return early, the others fill the evenly spaced filter's window, edges and
// method. Mistakes are thrown as UsageError. With an auto value, np and degree are left for the
// job to fill in.
filter::TextRequest read_request(const Options& options) {
  filter::TextRequest r;
  filter::Request& f = r.filter;
  if (options.uneven()) {
    // The derivative's order, the spacing and the column are read before read_uneven is called,
    // because it takes them from r to work out the span, the scale and the clash of columns.
    if (!options.nd.empty()) f.nd = read_nd(options.nd);
    if (const std::optional<Typed> spacing = read_spacing(options.spacing)) f.spacing = spacing->value;
    if (!options.column.empty()) {
      r.columns = read_columns(options.column);
      // "--column all" also gives a list of one entry, the mark NUMBER_COLUMNS, so the size alone
      // would let it through.
      if (r.columns.size() != 1 || r.columns.front() == filter::NUMBER_COLUMNS)
        throw UsageError("--column takes one column with " + std::string(UNEVEN_OPTIONS) + ", not " +
                         shown(options.column));
    }
    r.uneven = read_uneven(options, r);
    read_text_side(options, r);
    return r;
  }
  if (options.np.empty()) throw UsageError("--np is missing: the number of samples in a window");
  // When either is auto neither is stored here: auto_choice has read the one that was given, and
  // the job stores the pair after the choice.
  if (options.np != AUTO && options.degree != AUTO) {
    f.np = read_np(options.np, false);
    f.degree = read_smoothing(options, f.np);
  }
  if (!options.nd.empty()) f.nd = read_nd(options.nd);
  if (const std::optional<Typed> spacing = read_spacing(options.spacing)) f.spacing = spacing->value;
  f.edges = read_edges(options.edges);
  if (!options.method.empty()) f.method = read_choice("--method", METHODS, options.method);
  // The value itself is dropped, since omit has already taken the uneven branch above; the call is
  // there to check what was typed.
  if (!options.missing.empty()) read_choice("--missing", MISSING, options.missing);
  if (!options.position.empty())
    f.position = read_number("--position", options.position, "a number such as 2 or 2.5").value;
  if (f.position && options.np != AUTO) {  // a chosen window's position waits for the choice
    // With a fixed --np and --degree auto, f.np has not been set at this point. The check
    // therefore works on a copy that is given the window's size, and f keeps waiting for the
    // choice.
    filter::Request in_window = f;
    in_window.np = read_np(options.np, false);
    if (const std::string misfit = filter::position_misfit(in_window); !misfit.empty())
      throw UsageError(misfit);
  }
  // Looks at the mode rather than at the option's text, so --cval without --edges is judged by the
  // default mode.
  if (!options.cval.empty() && f.edges != TALMO_EDGES_CONSTANT)
    throw UsageError("--cval is the value beyond the ends of --edges constant: give that too");
  if (!options.cval.empty())
    f.cval =
        exact::to_double(read_number("--cval", options.cval, "a number such as 0 or -1.5").value);
  if (!options.column.empty()) r.columns = read_columns(options.column);
  read_text_side(options, r);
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
      // The signal's number is added to the base status, by the help's rule of 128 + the signal:
      // SIGINT, which is 2, ends in 130.
      return static_cast<Status>(static_cast<int>(Status::INTERRUPTED) + interrupts.signal());
  }
  // The switch has no default, so a compiler that warns about unhandled enumerators can point out
  // a status added later. This line answers for a value that is none of them.
  return Status::REQUEST_FAILED;
}

// Works in two steps. The call itself reads and checks the options, so a usage error is thrown
// before any file is opened; the job it returns then opens the input, makes the choice if one was
// asked for, and runs the filter. The job holds its own copies of the request and the choice.
Job prepare(const Options& options) {
  std::optional<AutoChoice> chosen = auto_choice(options);
  filter::TextRequest request = read_request(options);
  if (chosen) {
    // The order of the derivative goes along because the choice tries only degrees from ND on.
    chosen->nd = request.filter.nd;
    if (request.columns.size() > 1 || request.columns.front() == filter::NUMBER_COLUMNS)
      throw UsageError("--np auto and --degree auto choose for one column: give one --column K");
    // For the default last column, chosen->column stays unset instead of receiving the mark
    // LAST_COLUMN as if it were a field's number.
    if (request.columns.front() != filter::LAST_COLUMN) chosen->column = request.columns.front();
    chosen->input_name = request.input_name;
  }
  // The lambda is mutable because it writes the chosen np and degree into its own copy of the
  // request.
  return [request, chosen](Context& context) mutable {
    // From here on, in differing from context.in means that this job owns the descriptor and must
    // close it on every way out. context.in belongs to the caller and is left open.
    int in = context.in;
    if (!request.input_name.empty()) {
      in = io::keep_above_standard(::open(request.input_name.c_str(), O_RDONLY | O_CLOEXEC));
      if (in < 0) {
        context.messages.say(io::with_reason("cannot open " + shown(request.input_name), errno));
        return Status::REQUEST_FAILED;
      }
    }
    if (chosen) {
      // choose_for_filter may put another descriptor in place of in, as the input has to be read a
      // second time. The old one is remembered so that it can be closed if it was the file opened
      // above.
      const int given = in;
      const Status status = choose_for_filter(in, *chosen, context);
      if (given != in && given != context.in) ::close(given);
      if (status != Status::ANSWERED) {
        // The filter will not run, so the descriptor that the choice left behind is closed here,
        // unless it is the caller's.
        if (in != context.in) ::close(in);
        return status;
      }
      // Both values are read without a test, relying on an ANSWERED choice having filled in
      // whichever was left to it. This has to happen before filter::run, as read_request stored
      // neither.
      request.filter.np = *chosen->np;
      request.filter.degree = *chosen->degree;
    }
    // The filter writes in large blocks of its own, straight to the standard
    // descriptors.
    const io::Interrupts interrupts;
    const filter::Status status =
        filter::run(request, in, STDOUT_FILENO, STDERR_FILENO, &interrupts);
    if (in != context.in) ::close(in);
    // The interrupts object has to outlive the run, because status_of asks it which signal stopped
    // the filter.
    return status_of(status, interrupts);
  };
}

}  // namespace

Prepare setup_filter(CLI::App& app) {
  // CLI11 keeps references to these strings and fills them when it parses, after this function has
  // returned. The returned lambda shares their ownership, so they live until prepare has read
  // them.
  auto options = std::make_shared<Options>();
  app.description("A data file's column smoothed, differentiated or integrated.");
  add_valued(app, "file", options->file, "the data; none or -: standard input", "FILE");
  // Not marked as required to CLI11, since --span can stand in for it. read_request and
  // read_uneven report a window that is missing, each with its own message.
  add_valued(app, "--np", options->np,
             "samples in a window, " + np_range() +
                 ", or auto: chosen by leave-one-out (required, or --span)",
             "NP");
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
  add_columns_option(app, options->column);
  add_valued(app, "--x", options->x, "the abscissae's field, from 1, increasing (default: evenly spaced)", "K");
  add_valued(app, "--span", options->span,
             "the window as every sample within W/2 of its output's abscissa, for --np", "W");
  add_valued(app, "--sigma", options->sigma, "the field of the samples' standard deviations, from 1",
             "K");
  app.add_flag("--errors", options->errors, "each output's standard error in a field after it");
  add_valued(app, "--min-points", options->min_points,
             "the present samples an output's window needs beyond degree + 1", "N");
  app.add_flag("--keep-gaps", options->keep_gaps, "nan at missing samples, which are filled by default");
  add_valued(app, "--missing", options->missing,
             listed(MISSING, true) + ": what missing samples (nan, empty fields) do", "HOW");
  add_digits_option(app, options->digits);
  add_valued(app, "--comments", options->comments,
             "the characters that start a comment line (default " +
                 std::string(filter::DEFAULT_COMMENTS) + ")",
             "CHARS");
  // The pieces must be joined in this order to make whole sentences. The std::string from
  // edges_help is what lets + join the first two character arrays, and the limits come from the
  // constants themselves, so the help follows when they change.
  app.footer(HELP_BEFORE_EDGES + edges_help() + HELP_AFTER_EDGES +
             std::to_string(filter::MOST_SPAN_SAMPLES) + HELP_AFTER_MOST_SPAN + HELP_AFTER_STATUS +
             std::string(io::LONGEST_LINE_SIZE) + HELP_AFTER_LONGEST_LINE);
  // The options are read only when this is called, which must be after the parse; until then the
  // strings are empty.
  return [options] { return prepare(*options); };
}

}  // namespace talmo::cli
