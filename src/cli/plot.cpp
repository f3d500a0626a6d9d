// talmo plot NP NI ND NS: what the request's weights do, as a picture in the
// terminal or as an SVG image.
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "answer.h"
#include "commands.h"
#include "io/fd.h"
#include "io/messages.h"
#include "number.h"
#include "options.h"
#include "filter/columns.h"
#include "filter/run.h"
#include "plot/data.h"
#include "plot/plot.h"
#include "request.h"

namespace talmo::cli {
namespace {

// setup_plot appends EXIT_STATUS_HELP to this text, so it ends with an empty line to keep the two
// apart.
const char* const HELP =
    "Draws the weights of one request (NP NI ND NS, as talmo weights takes\n"
    "them) against i = 1..NP, and under them |H(f)|, the magnitude of the\n"
    "frequency response of the weights used as a filter, from f = 0 to the\n"
    "Nyquist frequency, beside the ideal response of what is asked: 1 for a\n"
    "value, (2 pi f)^ND for a derivative, that of the integral for ND -1 or\n"
    "--integral. f is in cycles per sample, or per unit of x = H times the\n"
    "point's number under --spacing H. Under the plots: the sum of the weights,\n"
    "the noise gain (their Euclidean length, by which they multiply white\n"
    "noise), for a value the -3 dB frequency (where |H| falls to 1/sqrt(2) of\n"
    "|H(0)|, half the power), the degree up to which the weights are exact and\n"
    "their leading error, on the next power of x.\n"
    "\n"
    "The picture fills the terminal, leaving a line for the prompt (80 x 24\n"
    "when the output is not a terminal; at least 60 x 20). It is drawn in\n"
    "Unicode braille when the locale's character set is UTF-8, else, and with\n"
    "--ascii, in ASCII. On a terminal each window has its colour, unless\n"
    "NO_COLOR is set or TERM is dumb.\n"
    "\n"
    "--compare NP2 NS2 draws the response of another window beside the\n"
    "request's, with its noise gain and -3 dB frequency in the legend: the\n"
    "same ND and spacing, and the same place in the window (the centre stays\n"
    "the centre, an end that end, a point beyond an end as far beyond it).\n"
    "Under --degree NS2 is the window's degree. Give it again for more windows.\n"
    "--svg FILE writes the picture as an SVG image into FILE (- for standard\n"
    "output) in place of the terminal's.\n"
    "--degree, --spacing and --integral mean what they mean to talmo weights.\n"
    "\n"
    "talmo plot --data FILE --svg OUT draws a data file's columns instead, read\n"
    "as talmo filter reads them (a header names them; an empty field or nan is\n"
    "left out): against the abscissae of --x K (default 1), each --y K as a\n"
    "line, each --dots K as dots, and with --band K the band of plus and minus\n"
    "that column about the first --y line (standard errors, say).\n"
    "\n";

// The command line as typed. Values stay raw text until prepare reads them, and an empty string or
// vector stands for an option not given.
struct Options {
  std::vector<std::string> values;
  std::string degree;
  AnswerOptions answer;  // only --spacing and --integral
  std::vector<std::pair<std::string, std::string>> compare;  // NP2 and NS2 (or the degree) each
  std::string svg;
  bool ascii = false;
  // A data file's columns, in place of a request.
  std::string data, x, band;
  std::vector<std::string> lines, dots;
};

// What prepare hands to draw once the options are checked. An empty svg means the terminal's
// picture, "-" the SVG on the output, anything else a file's path.
struct Plot {
  exact::Request request;
  std::string title;  // as the other commands name the request
  std::vector<plot::Comparison> compared;
  std::string svg;
  bool ascii = false;
};

// The windows of --compare, each NP2 and NS2 (or the degree) as a request's own.
std::vector<plot::Comparison> read_comparisons(const std::vector<std::pair<std::string, std::string>>& pairs,
                                               bool by_degree) {
  std::vector<plot::Comparison> compared;
  for (const auto& [np_text, smoothing_text] : pairs) {
    // The readers and the misfit checks word their errors for a plain value. Catching them here
    // puts the pair in front, so that with several --compare the user sees which one is wrong.
    try {
      const int np = read_np(np_text, false);
      const int smoothing = by_degree ? read_degree(smoothing_text) : read_ns(smoothing_text);
      // The misfit functions return the reason as text, and an empty text means that the pair fits
      // together.
      const std::string why = by_degree ? degree_misfit(smoothing, np) : ns_misfit(smoothing, np);
      if (!why.empty()) throw UsageError(why);
      // A Comparison holds a degree, so NS is converted: NP2 7 with NS2 2 gives 7 - 1 - 2 = 4.
      // Under --degree the number is the degree already.
      compared.push_back({np, by_degree ? smoothing : np - 1 - smoothing});
    } catch (const UsageError& e) {
      throw UsageError("--compare " + shown(np_text) + " " + shown(smoothing_text) + ": " + e.what());
    }
  }
  return compared;
}

// Writes the whole text into the file; false when it could not, errno telling why.
bool write_file(const std::string& path, const std::string& text) {
  // An existing file is emptied at once, so a write that fails later leaves it cut short and its
  // former content lost.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = io::write_all(fd, text);
  // close may change errno, so the write's own error is kept aside and put back below. When only
  // close fails, its errno stands, since some errors are reported no earlier than that.
  const int error = errno;
  if (::close(fd) != 0 || !written) {
    if (!written) errno = error;
    return false;
  }
  return true;
}

// Runs a checked request: computes the picture, then sends it to one of three places according to
// job.svg. The two that go to the output pass through context.out; a named file is written
// directly.
Status draw(const Plot& job, Context& context) {
  exact::Tables tables;
  plot::Made made = plot::make_picture(job.request, job.compared, tables);
  // Without a picture, made.error holds the reason, and nothing has been written or opened yet.
  if (!made.picture) {
    context.messages.say(made.error);
    return Status::REQUEST_FAILED;
  }
  made.picture->title = job.title;
  if (job.svg.empty()) {
    plot::TextOptions options = plot::terminal_options(STDOUT_FILENO);
    // --ascii can only switch braille off; without it the choice made by terminal_options stands.
    if (job.ascii) options.braille = false;
    context.out.write(plot::terminal_text(*made.picture, options));
  } else if (job.svg == "-") {
    context.out.write(plot::svg_document(*made.picture));
  } else if (!write_file(job.svg, plot::svg_document(*made.picture))) {
    context.messages.say(io::with_reason("cannot write " + shown(job.svg), errno));
    return Status::OUTPUT_FAILED;
  }
  return finish(context);
}

// The whole of a file, or of standard input for "-"; false with errno when it
// cannot be read.
bool read_whole(const std::string& path, int in, std::string& text) {
  // For "-" the caller's descriptor is used as it is, and the test before close below leaves it
  // open, since it belongs to the caller.
  const int fd = path == "-" ? in : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  constexpr std::size_t CHUNK = 1 << 16;
  ssize_t got = 0;
  do {
    const std::size_t size = text.size();
    // The text is first grown by a whole chunk to give read room, then cut back to what arrived:
    // with 65536 bytes held and 100 read, it goes to 131072 and back to 65636.
    text.resize(size + CHUNK);
    got = ::read(fd, text.data() + size, CHUNK);
    // read returns -1 on an error; taking it as 0 restores the former size instead of cutting off
    // a good byte.
    text.resize(size + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  } while (got > 0 || (got < 0 && errno == EINTR));
  // Saved across close, which may change it, because the caller builds its message from errno.
  const int error = errno;
  if (fd != in) ::close(fd);
  errno = error;
  // The loop ends with 0 at the end of the input, or with -1 for an error other than an
  // interrupted read.
  return got == 0;
}

// The columns to read, x first, then the lines', the dots' and the band's.
struct DataPlot {
  std::string path, svg;
  std::vector<std::size_t> columns;
  std::size_t lines = 0, dots = 0;
  bool band = false;
};

// Reads the file, picks the columns and builds the whole SVG document before the target is opened,
// so input that cannot be read or parsed leaves an existing image untouched.
Status draw_data(const DataPlot& job, Context& context) {
  std::string text;
  if (!read_whole(job.path, context.in, text)) {
    context.messages.say(io::with_reason("cannot read " + shown(job.path), errno));
    return Status::REQUEST_FAILED;
  }
  filter::Columns read = filter::read_columns(text, job.columns, filter::DEFAULT_COMMENTS);
  if (!read.error.empty()) {
    // The file's name goes before the message, except for standard input, which has none to show.
    context.messages.say((job.path == "-" ? "" : job.path + ": ") + read.error);
    return Status::REQUEST_FAILED;
  }
  plot::DataPicture picture;
  picture.title = job.path == "-" ? "" : job.path;
  // Takes the column at a position in job.columns, not at its number in the file. It moves the
  // data out of read, so each position may be asked for only once.
  const auto column = [&read](std::size_t i) {
    return plot::DataColumn{std::move(read.names[i]), std::move(read.values[i])};
  };
  picture.x = column(0);
  // Position 0 was x. The calls below must keep the order in which prepare_data pushed the
  // columns, or the data would be drawn under the wrong role.
  std::size_t next = 1;
  for (std::size_t k = 0; k < job.lines; ++k) picture.lines.push_back(column(next++));
  for (std::size_t k = 0; k < job.dots; ++k) picture.dots.push_back(column(next++));
  // After both loops next is 1 + lines + dots, the band's position, which is the last one.
  if (job.band) picture.band = column(next);
  const std::string document = plot::data_svg_document(picture);
  if (job.svg == "-") {
    context.out.write(document);
  } else if (!write_file(job.svg, document)) {
    context.messages.say(io::with_reason("cannot write " + shown(job.svg), errno));
    return Status::OUTPUT_FAILED;
  }
  return finish(context);
}

// Handles the --data form. It refuses what belongs to a request, then turns the column options
// into one list; the file itself is not touched until the job runs.
Job prepare_data(const Options& options) {
  if (!options.values.empty() || !options.degree.empty() || !options.compare.empty() ||
      !options.answer.spacing.empty() || !options.answer.integral.empty() || options.ascii)
    throw UsageError("--data draws a file's columns: no request, --degree, --spacing, --integral, "
                     "--compare or --ascii");
  if (options.svg.empty()) throw UsageError("--data draws into an SVG image: give --svg FILE");
  if (options.lines.empty() && options.dots.empty()) throw UsageError("give --y K or --dots K: the columns to draw");
  if (!options.band.empty() && options.lines.empty()) throw UsageError("--band is drawn about the first --y line: give --y K");
  // The counts come from the options as typed, and the pushes below add exactly one column for
  // each of them, in the order draw_data expects.
  DataPlot job{options.data, options.svg, {}, options.lines.size(), options.dots.size(), !options.band.empty()};
  job.columns.push_back(options.x.empty() ? 1 : read_column(options.x, "--x"));
  for (const std::string& k : options.lines) job.columns.push_back(read_column(k, "--y"));
  for (const std::string& k : options.dots) job.columns.push_back(read_column(k, "--dots"));
  if (job.band) job.columns.push_back(read_column(options.band, "--band"));
  // The job is captured by value, so it does not depend on the options still existing when it
  // runs.
  return [job](Context& context) { return draw_data(job, context); };
}

// Turns the typed options into a job, throwing UsageError before anything is drawn. --data leads
// to a separate path; otherwise the settings come first, because the form in which the request is
// read depends on them.
Job prepare(const Options& options) {
  if (!options.data.empty()) return prepare_data(options);
  // Reached only without --data, where these options would otherwise be ignored silently.
  if (!options.x.empty() || !options.lines.empty() || !options.dots.empty() || !options.band.empty())
    throw UsageError("--x, --y, --dots and --band name the columns of --data FILE: give that too");
  const Settings settings = read_settings(options.answer);
  const bool by_degree = !options.degree.empty();
  // With --degree the request's form carries the degree, and the same flag later makes
  // read_comparisons take the second number of each pair as a degree too.
  const Form form = request_form(settings, by_degree ? std::optional<int>(read_degree(options.degree)) : std::nullopt);
  Plot job;
  const Request request = read_request(argument_values(options.values), form);
  job.request = exact_request(request, settings);
  job.title = describe(request, settings);
  job.compared = read_comparisons(options.compare, by_degree);
  if (options.ascii && !options.svg.empty())
    throw UsageError("--ascii is for the terminal's picture: leave it out with --svg");
  job.svg = options.svg;
  job.ascii = options.ascii;
  return [job](Context& context) { return draw(job, context); };
}

}  // namespace

Prepare setup_plot(CLI::App& app) {
  // Shared because the options must outlive this function: CLI11 writes into them while parsing,
  // and the returned function reads them after that.
  auto options = std::make_shared<Options>();
  app.description("The weights of a request and their frequency response, as a picture.");
  add_valued(app, "values", options->values, "the request", "NP NI ND NS");
  add_valued(app, "--degree", options->degree, "the polynomial's degree, in place of NS", "D");
  add_spacing_option(app, options->answer.spacing);
  add_integral_option(app, options->answer.integral);
  // Each --compare takes exactly one pair, so in "--compare 7 2 5 3 0 2" the last four numbers
  // remain for the request. TakeAll gathers the pairs when the option is repeated.
  app.add_option("--compare", options->compare, "another window's response beside the request's (repeatable)")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->option_text("NP2 NS2")->type_name("NP2 NS2");
  add_valued(app, "--svg", options->svg, "write an SVG image into FILE (- for standard output)",
             "FILE");
  app.add_flag("--ascii", options->ascii, "plain ASCII in place of braille");
  add_valued(app, "--data", options->data, "draw this data file's columns (- for standard input)",
             "FILE");
  add_valued(app, "--x", options->x, "with --data: the abscissae's column, from 1 (default 1)", "K");
  add_valued(app, "--y", options->lines, "with --data: a column drawn as a line (repeatable)", "K");
  add_valued(app, "--dots", options->dots, "with --data: a column drawn as dots (repeatable)", "K");
  add_valued(app, "--band", options->band,
             "with --data: the band of plus and minus this column about the first --y", "K");
  app.footer(std::string(HELP) + EXIT_STATUS_HELP);
  // Holding the shared pointer keeps the options alive until the values are read, which happens
  // when this is called and not during setup.
  return [options] { return prepare(*options); };
}

}  // namespace talmo::cli
