// talmo plot NP NI ND NS: what the request's weights do, as a picture in the
// terminal or as an SVG image.
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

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
#include "plot/plot.h"
#include "request.h"

namespace talmo::cli {
namespace {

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
    "\n";

struct Options {
  std::vector<std::string> values;
  std::string degree;
  AnswerOptions answer;  // only --spacing and --integral
  std::vector<std::pair<std::string, std::string>> compare;  // NP2 and NS2 (or the degree) each
  std::string svg;
  bool ascii = false;
};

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
    try {
      const int np = read_np(np_text, false);
      const int smoothing = by_degree ? read_degree(smoothing_text) : read_ns(smoothing_text);
      const std::string why = by_degree ? degree_misfit(smoothing, np) : ns_misfit(smoothing, np);
      if (!why.empty()) throw UsageError(why);
      compared.push_back({np, by_degree ? smoothing : np - 1 - smoothing});
    } catch (const UsageError& e) {
      throw UsageError("--compare " + shown(np_text) + " " + shown(smoothing_text) + ": " + e.what());
    }
  }
  return compared;
}

// Writes the whole text into the file; false when it could not, errno telling why.
bool write_file(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = io::write_all(fd, text);
  const int error = errno;
  if (::close(fd) != 0 || !written) {
    if (!written) errno = error;
    return false;
  }
  return true;
}

Status draw(const Plot& job, Context& context) {
  exact::Tables tables;
  plot::Made made = plot::make_picture(job.request, job.compared, tables);
  if (!made.picture) {
    context.messages.say(made.error);
    return Status::REQUEST_FAILED;
  }
  made.picture->title = job.title;
  if (job.svg.empty()) {
    plot::TextOptions options = plot::terminal_options(STDOUT_FILENO);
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

Job prepare(const Options& options) {
  const Settings settings = read_settings(options.answer);
  const bool by_degree = !options.degree.empty();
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
  auto options = std::make_shared<Options>();
  app.description("The weights of a request and their frequency response, as a picture.");
  add_valued(app, "values", options->values, "the request", "NP NI ND NS");
  add_valued(app, "--degree", options->degree, "the polynomial's degree, in place of NS", "D");
  add_spacing_option(app, options->answer.spacing);
  add_integral_option(app, options->answer.integral);
  app.add_option("--compare", options->compare, "another window's response beside the request's (repeatable)")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->option_text("NP2 NS2")->type_name("NP2 NS2");
  add_valued(app, "--svg", options->svg, "write an SVG image into FILE (- for standard output)",
             "FILE");
  app.add_flag("--ascii", options->ascii, "plain ASCII in place of braille");
  app.footer(std::string(HELP) + EXIT_STATUS_HELP);
  return [options] { return prepare(*options); };
}

}  // namespace talmo::cli
