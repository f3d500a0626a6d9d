// talmo table: the weights of every combination of lists of NP, NI, ND and
// NS, or the matrix of one window's weights at every NI from 1 to NP.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "options.h"
#include "ranges.h"
#include "request.h"
#include "session.h"

namespace talmo::cli {
namespace {

const char* const HELP =
    "Each LIST is items separated by commas, each a value, a range A..B of\n"
    "whole numbers, or all: for --ni 1..NP, for --nd -1..NP - 1, for --ns and\n"
    "--degree 0..NP - 1 (--np 5..25 --ni all --nd 0..2 --ns 0..3). The values\n"
    "mean what they mean to talmo weights (NS = NP - 1 - degree); NI may be\n"
    "any number (10.5, 21/2).\n"
    "Requests come in the order of NP, then NI, ND and NS, each as its list\n"
    "gives them. A combination outside the weights' domain (NS or the degree\n"
    "beyond NP - 1; under --faithful also ND beyond NP - 1) is left out; a\n"
    "value wrong for every NP (NP 1, ND -2) is a usage error.\n"
    "\n"
    "--matrix gives, for each window (NP, ND and NS), one row of weights for\n"
    "each NI from 1 to NP: in text as a matrix, in C as a two-dimensional\n"
    "array with a divisor a row; CSV and JSON keep one record a weight or a\n"
    "request, as with --ni all.\n"
    "\n";

// The lists as typed, to be read by Table; an empty text counts as an option not given.
struct Options {
  std::string np, ni, nd, ns, degree;
  bool matrix = false;
  AnswerOptions answer;
};

// A reader of a list's whole values.
List::Reader whole(int (*read)(std::string_view)) {
  // Captures the function pointer by value, so the reader can be used after this call has
  // returned.
  return [read](std::string_view text) { return whole_typed(read(text)); };
}

// The constructor checks the options against one another and reads the lists; run then walks their
// combinations without changing the table. Values that depend on NP, such as the end of "all" and
// the largest NS, are settled anew for each NP during the walk.
class Table {
 public:
  explicit Table(const Options& options);
  Status run(Context& context) const;

 private:
  // The NS that a value of --ns or --degree gives, or none when it does not suit NP.
  std::optional<int> ns_of(const Typed& value, int np) const;
  // False tells the walk to stop, as the output has failed.
  bool answer_window(Session& session, int np, int nd, int ns) const;
  bool anything_left() const;

  Settings settings_;
  bool matrix_;
  List np_;
  std::optional<List> ni_, nd_;  // none with --integral, and NI none with --matrix
  List smoothing_;               // --ns, or --degree when by_degree_
  bool by_degree_;
};

// Everything that makes the invocation a usage error is found here, before run creates the Session
// that begins the output.
Table::Table(const Options& options)
    : settings_(read_settings(options.answer)),
      matrix_(options.matrix),
      by_degree_(!options.degree.empty()) {
  const bool point = !settings_.integral;
  const bool faithful = settings_.faithful;
  // Equal means both are given or neither is.
  if (options.ns.empty() == options.degree.empty())
    throw UsageError("give one of --ns and --degree");
  if (!point && (!options.ni.empty() || !options.nd.empty()))
    throw UsageError("--integral takes the place of --ni and --nd");
  if (matrix_ && !point) throw UsageError("--matrix and --integral exclude each other");
  if (matrix_ && !options.ni.empty())
    throw UsageError("--matrix gives every NI from 1 to NP: leave out --ni");
  if (point && !matrix_ && options.ni.empty()) throw UsageError("--ni is missing");
  if (point && options.nd.empty()) throw UsageError("--nd is missing");

  // "all" is refused for NP, since it stands for a range that itself depends on NP.
  np_ = List::read("--np", options.np, false,
                   [&](std::string_view v) { return whole_typed(read_np(v, faithful)); });
  if (!options.ni.empty())
    ni_ = List::read("--ni", options.ni, true,
                     [&](std::string_view v) { return read_ni(v, faithful); });
  // The checks above make sure that nd_ is set whenever there is a point, and ni_ too unless
  // --matrix is given; run uses both without testing them.
  if (!options.nd.empty()) nd_ = List::read("--nd", options.nd, true, whole(read_nd));
  smoothing_ = by_degree_ ? List::read("--degree", options.degree, true, whole(read_degree))
                          : List::read("--ns", options.ns, true, whole(read_ns));
  if (!anything_left())
    throw UsageError(
        "no combination of these lists is a request: NS or the degree is beyond NP - 1");
}

// NP 7 and degree 2 give NS 4, while degree 7 gives none, being beyond NP - 1 = 6.
std::optional<int> Table::ns_of(const Typed& value, int np) const {
  if (by_degree_) {
    const auto degree = static_cast<int>(whole_of(value));
    if (!degree_misfit(degree, np).empty()) return std::nullopt;
    return np - 1 - degree;
  }
  const auto ns = static_cast<int>(whole_of(value));
  if (!ns_misfit(ns, np).empty()) return std::nullopt;
  return ns;
}

// each returns false when its function stopped it, which here means that an NP fits, hence the
// negation. For --np 3,5 --ns 4, NP 3 fails on 4 <= 2 and the walk goes on; NP 5 passes on 4 <= 4
// and ends it.
bool Table::anything_left() const {
  return !np_.each(0, 0, [&](const Typed& value) {
    const auto np = static_cast<int>(whole_of(value));
    // The smallest value is enough: if it is beyond NP - 1, so are the others. NS and the degree
    // have the same bounds, so one test does for both.
    const bool fits = smoothing_.lowest(0) <= np - 1 &&
                      (!settings_.faithful || !nd_ || nd_->lowest(-1) <= np - 1);
    return !fits;  // stops at the first NP that fits
  });
}

bool Table::answer_window(Session& session, int np, int nd, int ns) const {
  std::vector<Request> rows;
  // NI runs from 1 without gaps because Session::matrix expects the row at index k to be for NI =
  // k + 1.
  for (int ni = 1; ni <= np; ++ni)
    rows.push_back(Request{np, Point{{std::to_string(ni), ni}, nd}, ns});
  session.matrix(rows, {describe(rows.front(), settings_, false), std::nullopt});
  return !session.stopped();
}

// In the nested walks below, true means go on and false means stop, and a false from the innermost
// call passes out through every level.
Status Table::run(Context& context) const {
  Session session(settings_, context.out, context.messages);
  const bool faithful = settings_.faithful;
  const auto each_ns = [&](int np, const std::function<bool(int)>& take) {
    return smoothing_.each(0, np - 1, [&](const Typed& value) {
      const std::optional<int> ns = ns_of(value, np);
      // An NS that does not suit this NP counts as true, so it is skipped and the walk continues:
      // with --np 5,7 --ns 5, NP 5 gives nothing and NP 7 gives one NS.
      return !ns || take(*ns);
    });
  };
  const auto each_nd = [&](int np, const std::function<bool(int)>& take) {
    return nd_->each(-1, np - 1, [&](const Typed& value) {
      const auto nd = static_cast<int>(whole_of(value));
      // A misfit gives true before take is called, which leaves the combination out silently.
      return !nd_misfit(nd, np, faithful).empty() || take(nd);
    });
  };
  const auto answer = [&](const Request& request) {
    const Where where{describe(request, settings_), std::nullopt};
    // An NI too long for the degree is reported as a failed request, unlike an NS beyond NP - 1,
    // which is left out; the remaining combinations are still answered.
    const std::string why = request.point ? ni_misfit(request) : "";
    if (why.empty())
      session.answer(request, where);
    else
      session.fail(&request, where, why);
    return !session.stopped();
  };

  // The nesting makes the order of the output: NP changes slowest, then NI, ND and NS.
  np_.each(0, 0, [&](const Typed& np_value) {
    const auto np = static_cast<int>(whole_of(np_value));
    if (matrix_)
      return each_nd(np, [&](int nd) {
        return each_ns(np, [&](int ns) { return answer_window(session, np, nd, ns); });
      });
    if (settings_.integral)
      return each_ns(np, [&](int ns) { return answer(Request{np, std::nullopt, ns}); });
    // For "all", NI goes from 1 to the current NP, so its end differs from one NP to the next.
    return ni_->each(1, np, [&](const Typed& ni) {
      return each_nd(np, [&](int nd) {
        return each_ns(np, [&](int ns) { return answer(Request{np, Point{ni, nd}, ns}); });
      });
    });
  });
  // The result of the walk is not needed, since finish itself finds out whether the output failed.
  return session.finish();
}

}  // namespace

Prepare setup_table(CLI::App& app) {
  // Shared because the parser fills these fields after this function has returned; the function
  // returned below keeps them alive.
  auto options = std::make_shared<Options>();
  app.description("The weights of every combination of lists of NP, NI, ND, NS.");
  add_valued(app, "--np", options->np, "the numbers of points (required)", "LIST")
      ->required();
  add_valued(app, "--ni", options->ni, "where the polynomial is taken", "LIST");
  add_valued(app, "--nd", options->nd, "-1 integral, 0 value, 1, 2, ... derivative", "LIST");
  add_valued(app, "--ns", options->ns, "the degrees of smoothing", "LIST");
  add_valued(app, "--degree", options->degree, "the polynomial's degrees, in place of --ns",
             "LIST");
  app.add_flag("--matrix", options->matrix, "each window's weights at every NI from 1 to NP");
  add_answer_options(app, options->answer);
  app.footer(std::string(HELP) + ANSWER_OPTIONS_HELP + EXIT_STATUS_HELP + OVERFLOW_STATUS_HELP);
  // To be called only after parsing, as the texts are empty until then. Building the Table here
  // brings out its usage errors before the job runs.
  return [options] {
    auto table = std::make_shared<const Table>(*options);
    return Job([table](Context& context) { return table->run(context); });
  };
}

}  // namespace talmo::cli
