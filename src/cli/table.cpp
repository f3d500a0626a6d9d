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

struct Options {
  std::string np, ni, nd, ns, degree;
  bool matrix = false;
  AnswerOptions answer;
};

// Checks each single value of a list and both ends of each range.
template <class Read>
void check_ends(const List& list, Read read) {
  for (const std::string& end : list.ends()) read(end);
}

class Table {
 public:
  explicit Table(const Options& options);
  Status run(Context& context) const;

 private:
  // The NS that a value of --ns or --degree gives, or none when it does not suit NP.
  std::optional<int> ns_of(const std::string& text, int np) const;
  bool answer_window(Session& session, int np, int nd, int ns) const;
  bool anything_left() const;

  Settings settings_;
  bool matrix_;
  List np_;
  std::optional<List> ni_, nd_;  // none with --integral, and NI none with --matrix
  List smoothing_;               // --ns, or --degree when by_degree_
  bool by_degree_;
};

Table::Table(const Options& options)
    : settings_(read_settings(options.answer)),
      matrix_(options.matrix),
      np_(List::read("--np", options.np, false)),
      by_degree_(!options.degree.empty()) {
  const bool point = !settings_.integral;
  const bool faithful = settings_.faithful;
  if (options.ns.empty() == options.degree.empty())
    throw UsageError("give one of --ns and --degree");
  if (!point && (!options.ni.empty() || !options.nd.empty()))
    throw UsageError("--integral takes the place of --ni and --nd");
  if (matrix_ && !point) throw UsageError("--matrix and --integral exclude each other");
  if (matrix_ && !options.ni.empty())
    throw UsageError("--matrix gives every NI from 1 to NP: leave out --ni");
  if (point && !matrix_ && options.ni.empty()) throw UsageError("--ni is missing");
  if (point && options.nd.empty()) throw UsageError("--nd is missing");

  check_ends(np_, [&](const std::string& v) { read_np(v, faithful); });
  if (!options.ni.empty()) {
    ni_ = List::read("--ni", options.ni, true);
    check_ends(*ni_, [&](const std::string& v) { read_ni(v, faithful); });
  }
  if (!options.nd.empty()) {
    nd_ = List::read("--nd", options.nd, true);
    check_ends(*nd_, [](const std::string& v) { read_nd(v); });
  }
  if (by_degree_) {
    smoothing_ = List::read("--degree", options.degree, true);
    check_ends(smoothing_, [](const std::string& v) { read_degree(v); });
  } else {
    smoothing_ = List::read("--ns", options.ns, true);
    check_ends(smoothing_, [](const std::string& v) { read_ns(v); });
  }
  if (!anything_left())
    throw UsageError(
        "no combination of these lists is a request: NS or the degree is beyond NP - 1");
}

std::optional<int> Table::ns_of(const std::string& text, int np) const {
  if (by_degree_) {
    const int degree = read_degree(text);
    if (!degree_misfit(degree, np).empty()) return std::nullopt;
    return np - 1 - degree;
  }
  const int ns = read_ns(text);
  if (!ns_misfit(ns, np).empty()) return std::nullopt;
  return ns;
}

bool Table::anything_left() const {
  return !np_.each(0, 0, [&](const std::string& text) {
    const int np = read_np(text, settings_.faithful);
    const bool fits = smoothing_.lowest(0) <= np - 1 &&
                      (!settings_.faithful || !nd_ || nd_->lowest(-1) <= np - 1);
    return !fits;  // stops at the first NP that fits
  });
}

bool Table::answer_window(Session& session, int np, int nd, int ns) const {
  std::vector<Request> rows;
  for (int ni = 1; ni <= np; ++ni)
    rows.push_back(Request{np, Point{{std::to_string(ni), ni}, nd}, ns});
  session.matrix(rows, describe(rows.front(), settings_, false));
  return !session.stopped();
}

Status Table::run(Context& context) const {
  Session session(settings_, context.out, context.messages);
  const bool faithful = settings_.faithful;
  const auto each_ns = [&](int np, const std::function<bool(int)>& take) {
    return smoothing_.each(0, np - 1, [&](const std::string& text) {
      const std::optional<int> ns = ns_of(text, np);
      return !ns || take(*ns);
    });
  };
  const auto each_nd = [&](int np, const std::function<bool(int)>& take) {
    return nd_->each(-1, np - 1, [&](const std::string& text) {
      const int nd = read_nd(text);
      return !nd_misfit(nd, np, faithful).empty() || take(nd);
    });
  };
  const auto answer = [&](const Request& request) {
    const std::string where = describe(request, settings_);
    const std::string why = request.point ? ni_misfit(request) : "";
    if (why.empty())
      session.answer(request, where);
    else
      session.fail(&request, where, why);
    return !session.stopped();
  };

  np_.each(0, 0, [&](const std::string& np_text) {
    const int np = read_np(np_text, faithful);
    if (matrix_)
      return each_nd(np, [&](int nd) {
        return each_ns(np, [&](int ns) { return answer_window(session, np, nd, ns); });
      });
    if (settings_.integral)
      return each_ns(np, [&](int ns) { return answer(Request{np, std::nullopt, ns}); });
    return ni_->each(1, np, [&](const std::string& ni_text) {
      const Typed ni = read_ni(ni_text, faithful);
      return each_nd(np, [&](int nd) {
        return each_ns(np, [&](int ns) { return answer(Request{np, Point{ni, nd}, ns}); });
      });
    });
  });
  return session.finish();
}

}  // namespace

Prepare setup_table(CLI::App& app) {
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
  app.footer(std::string(HELP) + ANSWER_OPTIONS_HELP + EXIT_STATUS_HELP);
  return [options] {
    auto table = std::make_shared<const Table>(*options);
    return Job([table](Context& context) { return table->run(context); });
  };
}

}  // namespace talmo::cli
