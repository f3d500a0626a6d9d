// Any bytes as the data of a whole talmo filter run, read in blocks, parsed
// and formatted on the workers and streamed: its output must be the input
// with each sample's field replaced by the output that the series in memory
// gives for the samples the reader finds. A run that stops on bad data
// writes whole lines only, and on them every output that the samples before
// decide, whichever way the series would have gone on; without data, the
// lines before the one that stops it; wrap, which reads everything first,
// writes nothing then. The status follows from the data, and every message
// is one printable line starting "talmo: ".
//
// The first four bytes choose the filter:
//   0: NP = 2 + b % 8; bits 4-7, the degree, taken modulo NP;
//   1: ND = b % 4 - 1 (-1 to 2); (b / 4) % 5 the edges (fit, mirror,
//      nearest, wrap, constant); b / 20 % 4 the column (0: the last);
//   2: the digits, b % 18 (0: the shortest); bit 7 the columns 2 and 1
//      in place of the one of byte 1 (but for the uneven filter);
//   3: bit 0 a pipe in place of a file; bits 1-2 the spacing (1, 0.5, 1/3,
//      10); bit 3 a constant of -1.5 in place of 0; bit 4 the uneven filter
//      in place of the weights (see uneven_request_of).
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filter/run.h"
#include "plan.h"
#include "reader.h"
#include "series.h"
#include "support/files.h"
#include "talmo/exact.hpp"
#include "checks.h"

namespace {

using talmo::fuzz::require;
using talmo::fuzz::same;

using namespace talmo::filter;

constexpr std::size_t HEADER = 4;

TextRequest request_of(const std::uint8_t* header) {
  static const mpq_class SPACINGS[] = {1, mpq_class(1, 2), mpq_class(1, 3), 10};
  TextRequest o;
  Request& f = o.filter;
  f.np = 2 + header[0] % 8;
  f.degree = (header[0] >> 4) % f.np;
  f.nd = header[1] % 4 - 1;
  f.edges = static_cast<talmo_edges>(header[1] / 4 % 5);
  o.columns = {static_cast<std::size_t>(header[1] / 20 % 4)};  // 0: the last
  o.digits = header[2] % 18;
  f.spacing = SPACINGS[(header[3] >> 1) & 3];
  f.cval = (header[3] & 8) != 0 ? -1.5 : 0;
  return o;
}

// The filter's outputs for the samples x, followed by the samples `after`;
// only those of x are kept.
std::vector<double> filtered(const Plan& plan, std::vector<double> x,
                             const std::vector<double>& after = {}) {
  const std::size_t n = x.size();
  x.insert(x.end(), after.begin(), after.end());
  std::vector<double> y(x.size());
  if (apply(plan, x.data(), x.size(), 1, y.data(), 1) != TALMO_FILTER_OK) return {};
  y.resize(n);
  return y;
}

// How many of the first outputs of a series cut short after n samples those
// samples decide: those whose windows lie within them, the samples filled in
// before the first counted. They are the outputs on which two series that
// begin with the same samples and go on far apart agree, once every weight
// is 1, so that none is left out for its weight of 0. (A fit shorter than
// its window has no outputs at all.)
std::size_t decided(Plan plan, std::size_t n) {
  const auto np = static_cast<std::size_t>(plan.np);
  if (plan.edges == TALMO_EDGES_FIT && n < np) return 0;
  std::fill(plan.centre.begin(), plan.centre.end(), 1.0);
  for (std::vector<double>& row : plan.head) std::fill(row.begin(), row.end(), 1.0);
  for (std::vector<double>& row : plan.tail) std::fill(row.begin(), row.end(), 1.0);
  const std::vector<double> x(n, 1.0);
  const std::vector<double> a = filtered(plan, x, std::vector<double>(np, 0));
  const std::vector<double> b = filtered(plan, x, std::vector<double>(np, 1000));
  return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
}

std::string formatted(double v, int digits) {
  if (std::isnan(v)) return "nan";
  char text[32];
  const std::to_chars_result end =
      digits == 0 ? std::to_chars(std::begin(text), std::end(text), v)
                  : std::to_chars(std::begin(text), std::end(text), v, std::chars_format::general,
                                  digits);
  return {text, end.ptr};
}

struct Ran {
  Status status;
  std::string out;
  std::string err;
};

Ran run_on(const TextRequest& o, std::string_view input, bool pipe) {
  const int out = ::memfd_create("out", MFD_CLOEXEC);
  const int err = ::memfd_create("err", MFD_CLOEXEC);
  int in = -1;
  if (pipe) {
    // The inputs are shorter than a pipe's buffer: written whole before the run.
    int fds[2];
    require(::pipe2(fds, O_CLOEXEC) == 0, "no pipe");
    require(talmo::support::write_all(fds[1], input), "the pipe took less than the input");
    ::close(fds[1]);
    in = fds[0];
  } else {
    in = talmo::support::file_holding(std::string(input));
  }
  require(in >= 0 && out >= 0 && err >= 0, "no descriptors");
  Ran ran{run(o, in, out, err), talmo::support::file_contents(out),
          talmo::support::file_contents(err)};
  ::close(in);
  ::close(out);
  ::close(err);
  return ran;
}

void check_messages(const std::string& err, bool expected) {
  require(err.empty() != expected, expected ? "no message" : "a message for a good run");
  for (std::size_t start = 0; start < err.size();) {
    const std::size_t end = err.find('\n', start);
    require(end != std::string::npos, "a message without its line feed");
    const std::string_view line(err.data() + start, end - start);
    require(line.starts_with("talmo: "), "a message without \"talmo: \"");
    require(talmo::fuzz::printable_text(line), "a message not printable");
    start = end + 1;
  }
}

// Where the line that holds byte `at` starts.
std::size_t line_start(std::string_view text, std::size_t at) {
  const std::size_t lf = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
  return lf == std::string_view::npos ? 0 : lf + 1;
}

// Where line k (from 0) starts, or the end of the text.
std::size_t start_of_line(std::string_view text, std::size_t k) {
  std::size_t at = 0;
  for (; k > 0 && at < text.size(); --k) {
    const std::size_t lf = text.find('\n', at);
    at = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  return at;
}

// The samples' fields of every data line, in the order of the line, and
// the outputs of each column in the same order.
struct InLine {
  std::vector<std::uint32_t> begins, ends;
};

std::vector<std::size_t> line_order(const Layout& layout) {
  std::vector<std::size_t> order(layout.columns.size());
  for (std::size_t c = 0; c < order.size(); ++c) order[c] = c;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return layout.columns[a] < layout.columns[b]; });
  return order;
}

InLine in_line(const Parsed& parsed, const Layout& layout) {
  InLine f;
  for (std::size_t k = 0; k < parsed.count(); ++k) {
    for (const std::size_t c : line_order(layout)) {
      f.begins.push_back(parsed.columns[c].begins[k]);
      f.ends.push_back(parsed.columns[c].ends[k]);
    }
  }
  return f;
}

std::vector<double> interleaved(const std::vector<std::vector<double>>& outputs,
                                const Layout& layout) {
  std::vector<double> all;
  for (std::size_t k = 0; k < outputs.front().size(); ++k) {
    for (const std::size_t c : line_order(layout)) all.push_back(outputs[c][k]);
  }
  return all;
}

// Matches the output against the input with its first samples' fields
// replaced by `outputs` (and, where `also` is given, only those on which it
// agrees); returns how many of them it holds. A whole run holds them all and ends
// with the input's last byte. A run cut short ends with the line of its last
// output, or with one of the whole lines after it that hold no sample and do
// not stop the reading (as far as its blocks went before it stopped); one
// cut short before its first output has written the header bytes only.
std::size_t check_output(std::string_view text, const InLine& column, const Problem& problem,
                         const std::vector<double>& outputs, const std::vector<double>& also,
                         int digits, const std::string& out, bool cut_short, std::size_t header) {
  std::size_t at = 0;
  std::size_t copied = 0;
  std::size_t m = 0;
  for (; m < outputs.size(); ++m) {
    if (!also.empty() && !same(outputs[m], also[m])) break;
    const std::string piece =
        std::string(text.substr(copied, column.begins[m] - copied)) + formatted(outputs[m], digits);
    if (out.compare(at, piece.size(), piece) != 0) break;
    at += piece.size();
    copied = column.ends[m];
  }
  const std::string_view rest = std::string_view(out).substr(at);
  if (!cut_short) {
    require(m == outputs.size() && rest == text.substr(copied),
            "the output is not the input with the outputs in the samples' fields");
    return m;
  }
  if (m == 0) {
    require(out == text.substr(0, header),
            "a run cut short before its first output wrote other than the header");
    return m;
  }
  std::size_t limit = m < outputs.size() ? line_start(text, column.begins[m]) : text.size();
  if (problem.kind != Problem::NONE) limit = std::min(limit, start_of_line(text, problem.line));
  const std::size_t lf = text.find('\n', copied);
  const std::size_t line_end = lf == std::string_view::npos ? text.size() : lf + 1;
  const std::size_t end = copied + rest.size();
  require(line_end <= end && end <= limit && text.substr(copied, rest.size()) == rest &&
              (end == text.size() || text[end - 1] == '\n'),
          "a run cut short does not end with its last output's line or a line after it");
  return m;
}

// The uneven filter, the abscissae the samples' numbers (times the spacing):
//   0: NP = 2 + b % 8, or with bit 7 a span of 1 + b % 8 samples; bits 4-6
//      the degree, taken modulo NP (modulo 4 with a span);
//   1: ND = b % 4 - 1 (-1, the running integral, with NP only); bits 2-4
//      min_points;
//   2: bit 5 the abscissae from column 1, bit 6 the standard deviations
//      from column 2;
//   3: bit 5 keep_gaps, bit 6 standard errors.
TextRequest uneven_request_of(const std::uint8_t* header) {
  TextRequest o = request_of(header);
  UnevenRequest u;
  talmo_uneven_design& d = u.design;
  if ((header[0] & 0x80) != 0) {
    d.span = 1 + header[0] % 8;
    d.degree = (header[0] >> 4) % 4;
  } else {
    d.np = 2 + header[0] % 8;
    d.degree = ((header[0] >> 4) & 7) % d.np;
  }
  d.nd = header[1] % 4 - 1;  // the running integral without errors
  d.min_points = (header[1] >> 2) & 7;
  d.keep_gaps = (header[3] >> 5) & 1;
  u.errors = ((header[3] >> 6) & 1) != 0 && d.nd >= 0;
  if (((header[2] >> 5) & 1) != 0) u.x_column = 1;
  if (((header[2] >> 6) & 1) != 0) u.sigma_column = 2;
  if (u.x_column) o.filter.spacing = 1;
  u.scale = std::pow(talmo::exact::to_double(o.filter.spacing), d.nd);
  o.filter.nd = d.nd;
  o.uneven = u;
  return o;
}

// Numbered samples without weights are the evenly spaced filter's, their
// gaps left out (unless the filter refuses the design: then the fits').
void gappy_outputs(const talmo_uneven_design& d, const std::vector<double>& y,
                   std::vector<double>& out) {
  const talmo_filter_design even{d.np, d.degree, d.nd, 1.0, 0.0, TALMO_EDGES_FIT, 0.0,
                                 TALMO_METHOD_DIRECT};
  talmo_filter* filter = talmo_filter_new(&even, nullptr, 0);
  if (filter == nullptr) return;
  talmo_filter_gappy(filter, y.data(), y.size(), 1, out.data(), 1, 1,
                     static_cast<std::size_t>(d.min_points), d.keep_gaps, nullptr);
  talmo_filter_free(filter);
}

// The present samples of sample i's window, as talmo_filter_uneven places it.
std::size_t present_in_window(const talmo_uneven_design& d, const std::vector<double>& t,
                              const std::vector<double>& y, std::size_t i) {
  std::size_t first = 0;
  std::size_t last = 0;
  if (d.np != 0) {
    const auto np = static_cast<std::size_t>(d.np);
    const std::size_t before = (np - 1) / 2;
    first = std::min(i > before ? i - before : 0, y.size() - np);
    last = first + np;
  } else {
    first = static_cast<std::size_t>(std::lower_bound(t.begin(), t.end(), t[i] - d.span / 2) - t.begin());
    last = static_cast<std::size_t>(std::upper_bound(t.begin(), t.end(), t[i] + d.span / 2) - t.begin());
  }
  return static_cast<std::size_t>(
      std::count_if(y.begin() + static_cast<std::ptrdiff_t>(first),
                    y.begin() + static_cast<std::ptrdiff_t>(last), [](double v) { return !std::isnan(v); }));
}

// Whole lines, each message printable and the status the data's: a run
// without standard errors gives the input with each sample's field replaced
// by its output from the whole series in memory.
int check_uneven(const std::uint8_t* data, std::size_t size) {
  const TextRequest o = uneven_request_of(data);
  const UnevenRequest& u = *o.uneven;
  const std::string_view text(reinterpret_cast<const char*>(data) + HEADER, size - HEADER);
  const Ran ran = run_on(o, text, (data[3] & 1) != 0);
  std::vector<std::size_t> asked{o.columns.front()};
  if (u.x_column) asked.push_back(*u.x_column);
  if (u.sigma_column) asked.push_back(*u.sigma_column);
  const Start start = find_start(text, asked, true, DEFAULT_COMMENTS, true);
  Parsed parsed;
  if (start.kind == Start::DATA) parse_block(text, start.data, start.layout, parsed);
  const std::vector<std::size_t>& columns = start.layout.columns;
  if (start.kind == Start::DATA &&
      std::find(columns.begin() + 1, columns.end(), columns.front()) != columns.end()) {
    require(ran.status == USAGE && ran.out.empty(), "the samples' column shared, and not refused");
    check_messages(ran.err, true);
    return 0;
  }
  const auto column = [&](std::size_t i) {
    return i < parsed.columns.size() ? parsed.columns[i].values : std::vector<double>{};
  };
  const std::vector<double> y = column(0);
  std::vector<double> t = column(1);
  if (!u.x_column) {
    t.resize(y.size());
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<double>(i);
  }
  const std::vector<double> sigma = column(u.x_column ? 2 : 1);
  std::vector<double> out(y.size()), errors(y.size());
  std::size_t unfit = 0;
  const int status = talmo_filter_uneven(&u.design, t.data(), y.data(),
                                         u.sigma_column ? sigma.data() : nullptr, y.size(),
                                         out.data(), u.design.nd < 0 ? nullptr : errors.data(),
                                         &unfit, nullptr, nullptr, 0);
  const bool bad = start.kind != Start::DATA || parsed.problem.kind != Problem::NONE ||
                   status != TALMO_UNEVEN_OK;
  if (!u.errors && !u.x_column && !u.sigma_column && u.design.np != 0) gappy_outputs(u.design, y, out);
  for (double& v : out) v /= u.scale;
  const bool infinite = std::any_of(y.begin(), y.end(), [](double v) { return std::isinf(v); });
  // With every sample finite and every window fitted, a value that is not
  // finite (but at a gap kept) is beyond the doubles' range, and so is an
  // error but that of a window of degree + 1 samples without sigma (NaN).
  bool beyond = false;
  for (std::size_t i = 0; i < out.size() && !bad; ++i) {
    const bool gap = u.design.keep_gaps && std::isnan(y[i]);
    const bool estimated = u.errors && !gap &&
                           (u.sigma_column || present_in_window(u.design, t, y, i) >
                                                  static_cast<std::size_t>(u.design.degree) + 1);
    beyond = beyond || (!std::isfinite(out[i]) && !gap) ||
             (estimated && !std::isfinite(errors[i] / u.scale));
  }
  const Status expected = bad ? BAD_DATA : infinite || unfit > 0 || beyond ? NOT_FINITE : OK;
  require(ran.status == expected, "another status than the uneven filter's data");
  check_messages(ran.err, expected != OK);
  if (bad || u.errors) return 0;
  const Parsed::Column& samples = parsed.columns.front();
  check_output(text, {samples.begins, samples.ends}, parsed.problem, out, {}, o.digits, ran.out,
               false, start.data);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < HEADER) return 0;
  if ((data[3] & 0x10) != 0) return check_uneven(data, size);
  TextRequest o = request_of(data);
  if ((data[2] & 0x80) != 0) o.columns = {2, 1};
  const std::string_view text(reinterpret_cast<const char*>(data) + HEADER, size - HEADER);
  const Ran ran = run_on(o, text, (data[3] & 1) != 0);

  const std::optional<Plan> plan = make_plan(o.filter).plan;
  if (!plan) {
    require(ran.status == USAGE && ran.out.empty(), "a filter made of no plan");
    check_messages(ran.err, true);
    return 0;
  }
  const Start start = find_start(text, o.columns, true);
  Parsed parsed;
  parsed.columns.resize(1);
  if (start.kind == Start::DATA) parse_block(text, start.data, start.layout, parsed);
  const auto np = static_cast<std::size_t>(o.filter.np);
  const std::size_t n = parsed.count();
  const bool bad = start.kind != Start::DATA || parsed.problem.kind != Problem::NONE || n < np;
  // Each column's outputs, the series followed by `after` (none: the whole series).
  const auto outputs = [&](const std::optional<double> after) {
    std::vector<std::vector<double>> y;
    for (const Parsed::Column& c : parsed.columns)
      y.push_back(after ? filtered(*plan, c.values, std::vector<double>(np, *after))
                        : filtered(*plan, c.values));
    return interleaved(y, start.layout);
  };
  const std::vector<double> whole = bad ? std::vector<double>{} : outputs(std::nullopt);
  // Every sample finite: an output that is not is beyond the doubles' range.
  const bool beyond = std::any_of(whole.begin(), whole.end(), [](double v) { return !std::isfinite(v); });
  const Status expected = bad ? BAD_DATA : parsed.not_finite || beyond ? NOT_FINITE : OK;
  require(ran.status == expected, "another status than the data's");
  check_messages(ran.err, expected != OK);

  if (!bad) {
    check_output(text, in_line(parsed, start.layout), parsed.problem, whole, {}, o.digits,
                 ran.out, false, start.data);
    return 0;
  }
  if (o.filter.edges == TALMO_EDGES_WRAP) {
    require(ran.out.empty(), "an output from a wrap whose data are bad");
    return 0;
  }
  if (start.kind != Start::DATA) {
    require(ran.out == text.substr(0, start.data), "without data, other than the lines before");
    return 0;
  }
  // What the series gives whichever way it had gone on.
  const std::size_t m = check_output(text, in_line(parsed, start.layout), parsed.problem,
                                     outputs(0), outputs(1), o.digits, ran.out, true, start.data);
  require(m == decided(*plan, n) * parsed.columns.size(),
          "a run cut short holds back outputs that it knows");
  return 0;
}
