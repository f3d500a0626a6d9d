// talmo weights NP NI ND NS: the weights of one request, or with no values
// of one request a line from standard input.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch.h"
#include "commands.h"
#include "options.h"
#include "points.h"
#include "request.h"
#include "session.h"
#include "talmo/exact.hpp"

namespace talmo::cli {
namespace {

const char* const HELP =
    "NI is where the polynomial is taken: any number, such as 3, -2, 10.5 or\n"
    "  21/2; inside 1..NP it interpolates, outside it extrapolates.\n"
    "ND is what is taken: 0 its value, 1, 2, ... a derivative, -1 its integral\n"
    "  from 1 to NI divided by the larger of 1 and NI - 1.\n"
    "NS is the degree of smoothing: the least-squares polynomial has degree\n"
    "  NP - 1 - NS, so NS = NP - 1 - degree (NS 0: through every point).\n"
    "--degree D gives the degree itself: a request is then NP NI ND, and with\n"
    "  --integral NP alone (NP NS without --degree).\n"
    "\n"
    "With no values, or -, each line of standard input is a request, its values\n"
    "separated by blanks or by one of , : = # (5 3 0 2, 5,3,0,2). A blank line,\n"
    "or one whose first character other than a blank is #, is skipped. A line\n"
    "with a value missing, malformed or one too many, or longer than 1 MiB, is\n"
    "reported on standard error with its number, and the other lines are still\n"
    "answered.\n"
    "\n";

// What the parser fills in from the command line and prepare() turns into settings and requests.
// An empty degree means that --degree was not given.
struct Options {
  std::vector<std::string> values;
  std::string degree;
  AnswerOptions answer;
  PointsOptions points;
};

// Reads every line by the one form fixed beforehand, so --degree holds for all of them. The lambda
// can hold form by reference because it is used only while answer_batch runs.
Status answer_lines(const Settings& settings, const Form& form, Context& context) {
  Session session(settings, context.out, context.messages);
  Lines lines(context.in, context.out);
  answer_batch(lines, session, settings,
               [&form](std::string_view line) { return read_request(split_values(line), form); });
  // The session ends before the input's own trouble is looked at, so the requests already read are
  // finished whatever stopped the reading.
  const Status status = session.finish();
  // A reading error counts even when every line read was answered; worst() weighs it against the
  // session's status instead of replacing that.
  if (const std::string why = lines.why(); !why.empty()) {
    context.messages.say(why);
    return worst(status, Status::REQUEST_FAILED);
  }
  return status;
}

// Reads all that the command line gives before a Job exists, so a bad option or value is met
// before any Session opens. The lines of standard input are read only when the Job runs.
Job prepare(const Options& options) {
  Settings settings = read_settings(options.answer);
  read_points(options.points, settings);
  const Form form = request_form(settings, options.degree.empty()
                                               ? std::nullopt
                                               : std::optional<int>(read_degree(options.degree)));
  // Only a lone - stands for standard input; beside other values it goes on to read_request. Both
  // Jobs copy what they capture, since these locals are gone when a Job runs.
  if (options.values.empty() || options.values == std::vector<std::string>{"-"})
    return [settings, form](Context& context) { return answer_lines(settings, form, context); };

  // For 5 3 0 2 without --degree, NP is 5, NI 3, ND 0 and NS 2: a polynomial of degree 5 - 1 - 2 =
  // 2.
  const Request request = read_request(argument_values(options.values), form);
  return [settings, request](Context& context) {
    Session session(settings, context.out, context.messages);
    session.answer(request, {});
    return session.finish();
  };
}

}  // namespace

Prepare setup_weights(CLI::App& app) {
  // Shared, because the fields are filled by parsing, after this function has returned: the
  // closure returned below keeps them alive until prepare() reads them.
  auto options = std::make_shared<Options>();
  app.description("The weights of one request, or of one a line from standard input.");
  add_valued(app, "values", options->values,
             "one request; none or -: one a line from standard input", "NP NI ND NS");
  add_valued(app, "--degree", options->degree, "the polynomial's degree, in place of NS", "D");
  add_answer_options(app, options->answer);
  add_points_options(app, options->points);
  // Put together at run time, so that the limits in the help follow np_range() and
  // exact::MAX_POINTS.
  const std::string np = "NP is the number of equally spaced points x = 1, 2, ..., NP (" +
                         np_range() + ",\n  the degree at most " +
                         std::to_string(exact::max_degree(exact::MAX_POINTS)) + " at " +
                         std::to_string(exact::MAX_POINTS) + ").\n";
  app.footer(np + HELP + ANSWER_OPTIONS_HELP + POINTS_OPTIONS_HELP + EXIT_STATUS_HELP +
             OVERFLOW_STATUS_HELP);
  return [options] { return prepare(*options); };
}

}  // namespace talmo::cli
