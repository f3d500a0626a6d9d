// The text side of the uneven filter. Rounds of blocks of whole lines are
// read and parsed on the workers; their samples go through the stream in
// order, and each block whose outputs are all known is formatted on the
// workers and written, in order. Only the blocks that wait for their
// outputs stay: a window of lines, whatever the input's length.
#include "uneven_run.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "input.h"
#include "io/fd.h"
#include "io/number.h"
#include "reader.h"
#include "uneven_series.h"
#include "uneven_stream.h"
#include "workers.h"
#include "writer.h"

namespace talmo::filter {
namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// A round's blocks for each thread: the blocks of lines read and parsed at
// once, and the work of as many of the library's blocks of outputs in each
// piece of the round that goes through the stream, which it shares out
// well; a signal stops the run between pieces.
constexpr std::size_t ROUND_BLOCKS_A_THREAD = 8;

// What a header's name of the samples' field becomes for their standard errors.
constexpr std::string_view ERROR_SUFFIX = "_err";

struct Block {
  std::string bytes;
  std::size_t from = 0;        // where its data start: after a header
  std::size_t first_line = 0;  // counted from 0 in the input
  std::size_t first_sample = 0;
  Parsed parsed;
  std::vector<double> t, y, sigma;  // the samples as the stream takes them
  UnevenOutputs outputs;
  bool head = false;  // the input's first block, which holds any header
  Bytes text;

  std::size_t samples() const { return parsed.count(); }
  bool complete() const { return outputs.values.size() == samples(); }
  // The line (from 1) of its sample k.
  std::size_t line_of(std::size_t k) const {
    return first_line + line_in_block(bytes, parsed.columns.front(), k) + 1;
  }
};

using Owned = std::unique_ptr<Block>;

// The separator that a field added after the field from begin to end takes
// in its line: the one after it, or else the one before it, or a blank.
std::string_view separator_at(std::string_view bytes, std::size_t begin, std::size_t end) {
  const auto blank = [&](std::size_t i) { return bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r'; };
  std::size_t i = end;
  while (i < bytes.size() && blank(i)) ++i;
  if (i < bytes.size() && bytes[i] == ',') {
    ++i;
    while (i < bytes.size() && blank(i)) ++i;
    return bytes.substr(end, i - end);
  }
  if (i < bytes.size() && bytes[i] != '\n' && i > end) return bytes.substr(end, i - end);
  std::size_t j = begin;
  while (j > 0 && blank(j - 1)) --j;
  if (j > 0 && bytes[j - 1] == ',') {
    --j;
    while (j > 0 && blank(j - 1)) --j;
  }
  if (j == begin || j == 0 || bytes[j - 1] == '\n') return " ";
  return bytes.substr(j, begin - j);
}

// Appends the bytes from begin to end with the fields of the samples first
// to first + count - 1 replaced by their outputs, each with its standard
// error after it when there are errors.
void format_uneven(const Block& b, std::size_t first, std::size_t count, std::size_t begin,
                   std::size_t end, int digits, bool errors, Bytes& out) {
  if (!errors) {
    format_block(b.bytes, b.parsed, {{0, b.outputs.values.data()}}, first, count, begin, end, digits,
                 out);
    return;
  }
  const std::string_view bytes = b.bytes;
  std::size_t copied = begin;
  for (std::size_t k = first; k < first + count; ++k) {
    const std::size_t field = b.parsed.columns.front().begins[k];
    const std::string_view separator = separator_at(bytes, field, b.parsed.columns.front().ends[k]);
    char* p = out.room(field - copied + separator.size() + 2 * io::LONGEST_DOUBLE);
    p = std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(copied),
                  bytes.begin() + static_cast<std::ptrdiff_t>(field), p);
    p = io::write_double(p, b.outputs.values[k], digits);
    p = std::copy(separator.begin(), separator.end(), p);
    p = io::write_double(p, b.outputs.errors[k], digits);
    out.grow_to(p);
    copied = b.parsed.columns.front().ends[k];
  }
  char* p = out.room(end - copied);
  p = std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(copied),
                bytes.begin() + static_cast<std::ptrdiff_t>(end), p);
  out.grow_to(p);
}

class UnevenRun {
 public:
  UnevenRun(const TextRequest& request, const Messages& messages, int out_fd,
            const io::Interrupts* interrupts)
      : request_(request),
        uneven_(*request.uneven),
        messages_(messages),
        out_fd_(out_fd),
        interrupts_(interrupts),
        stream_(uneven_.design, uneven_.sigma_column.has_value(), uneven_.errors,
                !uneven_.x_column.has_value()),
        workers_(Workers::available()),
        round_size_(ROUND_BLOCKS_A_THREAD * (Workers::available() + 1)) {}

  Status go(Input& input);

 private:
  bool find_layout(Input& input, Block& block);
  void read_round(Input& input, std::vector<Owned>& round);
  // The columns read, from 1 (or LAST_COLUMN): the samples', then --x's and
  // --sigma's when given, at these places among the layout's.
  std::vector<std::size_t> asked() const;
  static std::size_t x_index() { return 1; }
  std::size_t sigma_index() const { return uneven_.x_column ? 2 : 1; }
  std::string same_columns() const;
  void take_samples(Block& b);
  // Pushes a round of parsed blocks through the stream, so that
  // talmo_filter_uneven shares it out between its threads; false when the
  // run stops there.
  bool consume(std::vector<Owned>& round);
  // The round's samples through the stream in pieces of about the same work
  // whatever the design, the blocks whose outputs are known written after
  // each, until a fault, a failed write or a signal.
  UnevenFault push_round();
  bool signalled() const { return interrupts_ != nullptr && interrupts_->signal() != 0; }
  void hand_out(UnevenOutputs& fresh);
  void report(const UnevenFault& fault);
  // Counts the block's output k, its value or its error not finite from
  // finite samples.
  void count_beyond(const Block& b, std::size_t k);
  void report_unfit();
  // Formats and writes the blocks whose outputs are known, up to one that
  // stops the reading; when stopping, the first one that is not whole (or
  // stops the reading) as far as its last output's line.
  void write_ready(bool stopping);
  bool stopped(const Input& input);
  Status status() const;

  const TextRequest& request_;
  const UnevenRequest& uneven_;
  const Messages& messages_;
  int out_fd_;
  const io::Interrupts* interrupts_;
  UnevenStream stream_;
  Workers workers_;
  std::size_t round_size_;
  Layout layout_;
  std::optional<Span> header_;  // the header's field of the samples
  std::deque<Owned> waiting_;
  UnevenOutputs fresh_;
  std::vector<double> round_t_, round_y_, round_sigma_;
  std::size_t lines_ = 0;
  std::size_t samples_ = 0;
  bool last_line_open_ = false;
  bool more_ = true;
  bool problem_ = false;
  bool usage_ = false;
  bool not_finite_ = false;
  bool write_failed_ = false;
  bool interrupted_ = false;
  std::size_t unfit_line_ = 0;
  std::size_t beyond_ = 0;  // outputs beyond the doubles' range
  std::size_t beyond_line_ = 0;
};

bool UnevenRun::find_layout(Input& input, Block& block) {
  input.next(block.bytes);
  for (;;) {
    const Start start = find_start(block.bytes, asked(), input.at_end(), request_.comments, true);
    switch (start.kind) {
      case Start::DATA:
        layout_ = start.layout;
        if (const std::string same = same_columns(); !same.empty()) {
          messages_.say(same);
          usage_ = true;
          return false;
        }
        block.from = start.data;
        if (uneven_.errors) header_ = header_fields(block.bytes, start.data, layout_).front();
        return true;
      case Start::PROBLEM:
        problem_ = true;
        messages_.about_input(told(start.problem, start.problem.line + 1, layout_));
        return false;
      case Start::NO_DATA:
        lines_ = static_cast<std::size_t>(std::count(block.bytes.begin(), block.bytes.end(), '\n'));
        last_line_open_ = !block.bytes.empty() && block.bytes.back() != '\n';
        if (!stopped(input)) report({UnevenFault::TOO_SHORT, 0});
        return false;
      case Start::MORE:
        input.more(block.bytes);
        break;
    }
  }
}

bool UnevenRun::stopped(const Input& input) {
  if (input.error() != 0) {
    messages_.about_input(io::with_reason("cannot read the input", input.error()));
    problem_ = true;
  } else if (input.too_long()) {
    problem_ = true;
    messages_.about_input(told({Problem::TOO_LONG, 0, 0, 0, {}}, lines_ + 1, layout_));
  }
  return problem_;
}

void UnevenRun::read_round(Input& input, std::vector<Owned>& round) {
  while (round.size() < round_size_) {
    auto block = std::make_unique<Block>();
    if (!input.next(block->bytes)) {
      more_ = false;
      return;
    }
    round.push_back(std::move(block));
    if (input.slow()) return;  // what has come goes on now
  }
}

std::vector<std::size_t> UnevenRun::asked() const {
  std::vector<std::size_t> columns{request_.columns.front()};
  if (uneven_.x_column) columns.push_back(*uneven_.x_column);
  if (uneven_.sigma_column) columns.push_back(*uneven_.sigma_column);
  return columns;
}

// The samples' column taken by default, the last, may be one that --x or
// --sigma names.
std::string UnevenRun::same_columns() const {
  const std::vector<std::size_t>& c = layout_.columns;
  for (std::size_t i = 1; i < c.size(); ++i) {
    if (c[i] == c[0])
      return "the samples' column, " + std::to_string(c[0] + 1) + ", is " +
             (i == x_index() ? "--x" : "--sigma") + "'s too: give --column";
  }
  return {};
}

// The samples' abscissae are their numbers without --x, their missing ones NaN.
void UnevenRun::take_samples(Block& b) {
  b.y = b.parsed.columns.front().values;
  if (uneven_.x_column) {
    b.t = b.parsed.columns[x_index()].values;
  } else {
    b.t.resize(b.samples());
    for (std::size_t k = 0; k < b.samples(); ++k) b.t[k] = static_cast<double>(b.first_sample + k);
  }
  if (uneven_.sigma_column) b.sigma = b.parsed.columns[sigma_index()].values;
}

void UnevenRun::hand_out(UnevenOutputs& fresh) {
  std::size_t given = 0;
  for (Owned& b : waiting_) {
    if (given == fresh.values.size()) break;
    const std::size_t n = std::min(b->samples() - b->outputs.values.size(), fresh.values.size() - given);
    for (std::size_t k = given; k < given + n; ++k) {
      const double v = fresh.values[k] / uneven_.scale;
      const double e = uneven_.errors ? fresh.errors[k] / uneven_.scale : 0;
      const char judged = fresh.from_finite[k];
      if ((!std::isfinite(v) && (judged & UnevenOutputs::FITTED) != 0) ||
          (!std::isfinite(e) && (judged & UnevenOutputs::ESTIMATED) != 0))
        count_beyond(*b, b->outputs.values.size());
      b->outputs.values.push_back(v);
      if (uneven_.errors) b->outputs.errors.push_back(e);
    }
    given += n;
  }
  fresh.values.clear();
  fresh.errors.clear();
  fresh.from_finite.clear();
  // The first output with too few samples, while its block waits.
  if (stream_.first_unfit() && unfit_line_ == 0) {
    for (const Owned& b : waiting_) {
      const std::size_t k = *stream_.first_unfit();
      if (k >= b->first_sample && k < b->first_sample + b->samples()) {
        unfit_line_ = b->line_of(k - b->first_sample);
        break;
      }
    }
  }
}

bool UnevenRun::consume(std::vector<Owned>& round) {
  round_t_.clear();
  round_y_.clear();
  round_sigma_.clear();
  const Block* stops = nullptr;  // the block whose problem stops the reading
  for (Owned& block : round) {
    Block& b = *block;
    b.first_line = lines_;
    b.first_sample = samples_;
    lines_ += b.parsed.lines;
    samples_ += b.samples();
    last_line_open_ = !b.bytes.empty() && b.bytes.back() != '\n';
    take_samples(b);
    for (std::size_t k = 0; k < b.samples() && !not_finite_; ++k) {
      if (std::isinf(b.y[k])) {
        not_finite_ = true;
        messages_.about_input(at(b.line_of(k), layout_.columns.front() + 1) + std::string(NOT_FINITE_SAMPLE));
      }
    }
    round_t_.insert(round_t_.end(), b.t.begin(), b.t.end());
    round_y_.insert(round_y_.end(), b.y.begin(), b.y.end());
    round_sigma_.insert(round_sigma_.end(), b.sigma.begin(), b.sigma.end());
    waiting_.push_back(std::move(block));
    if (b.parsed.problem.kind != Problem::NONE) {
      stops = &b;
      break;
    }
  }
  round.clear();
  UnevenFault fault = push_round();
  if (fault.kind == UnevenFault::NONE && stops != nullptr && !interrupted_ && !write_failed_) {
    fault = stream_.stop(fresh_);
    if (fault.kind == UnevenFault::NONE) {
      problem_ = true;
      messages_.about_input(
          told(stops->parsed.problem, stops->first_line + stops->parsed.problem.line + 1, layout_));
    }
  }
  hand_out(fresh_);
  report(fault);
  return !problem_ && !interrupted_ && !write_failed_;
}

UnevenFault UnevenRun::push_round() {
  const std::size_t n = round_t_.size();
  const std::size_t piece = outputs_of_work(uneven_.design, round_t_.data(), n, round_size_);
  // The outputs that a window's first samples make known at once are given
  // in pieces too, before the next samples go in.
  for (std::size_t at = 0; at < n || stream_.behind();) {
    UnevenFault fault;
    if (stream_.behind()) {
      fault = stream_.flush(fresh_, piece);
    } else {
      const std::size_t count = std::min(piece, n - at);
      const double* sigma = round_sigma_.empty() ? nullptr : round_sigma_.data() + at;
      fault = stream_.push(round_t_.data() + at, round_y_.data() + at, sigma, count, fresh_, piece);
      at += count;
    }
    if (fault.kind != UnevenFault::NONE) return fault;
    hand_out(fresh_);
    write_ready(false);
    if (write_failed_) break;
    if (signalled()) {
      interrupted_ = true;
      break;
    }
  }
  return {};
}

// The sample's block, which waits for it: its output is not yet known.
void UnevenRun::report(const UnevenFault& fault) {
  if (fault.kind == UnevenFault::NONE) return;
  problem_ = true;
  if (fault.kind == UnevenFault::TOO_SHORT) {  // a span's window is too short with no samples
    const std::size_t lines = lines_ + (last_line_open_ ? 1 : 0);
    messages_.about_input(too_few_samples(lines, fault.sample, uneven_.design.np));
    return;
  }
  std::string where;
  double t = NOT_A_NUMBER;
  double before = NOT_A_NUMBER;
  double sigma = NOT_A_NUMBER;
  for (std::size_t w = 0; w < waiting_.size(); ++w) {
    const Block& b = *waiting_[w];
    if (fault.sample < b.first_sample || fault.sample >= b.first_sample + b.samples()) continue;
    const std::size_t k = fault.sample - b.first_sample;
    const std::size_t column = fault.kind == UnevenFault::SIGMA ? sigma_index()
                               : uneven_.x_column                 ? x_index()
                                                                  : 0;
    where = at(b.line_of(k), layout_.columns[column] + 1);
    t = b.t[k];
    if (k > 0) before = b.t[k - 1];
    if (k == 0 && w > 0) before = waiting_[w - 1]->t.back();
    if (!b.sigma.empty()) sigma = b.sigma[k];
    break;
  }
  switch (fault.kind) {
    case UnevenFault::ABSCISSA:
      if (std::isnan(t)) {
        messages_.about_input(where + "the abscissa is missing");
      } else if (!std::isfinite(t)) {
        messages_.about_input(where + "the abscissa " + io::format_double(t) + " is not finite");
      } else {
        messages_.about_input(where + "the abscissa " + io::format_double(t) +
                              " is not above the one before it, " + io::format_double(before) +
                              ": the abscissae must increase");
      }
      break;
    case UnevenFault::SIGMA:
      messages_.about_input(where + (std::isnan(sigma) ? std::string("the standard deviation is missing")
                                                         : "the standard deviation " + io::format_double(sigma) +
                                                               " is not a finite number above 0") +
                            " where the sample is given");
      break;
    case UnevenFault::TOO_WIDE:
      messages_.about_input(where + "more than " + std::to_string(MOST_SPAN_SAMPLES) +
                            " samples lie within the span of this abscissa: give a narrower --span, "
                            "or --np");
      break;
    default:
      messages_.about_input("out of memory");
      break;
  }
}

void UnevenRun::count_beyond(const Block& b, std::size_t k) {
  if (beyond_ == 0) beyond_line_ = b.line_of(k);
  ++beyond_;
}

void UnevenRun::report_unfit() {
  if (stream_.unfit() == 0) return;
  const int needed = std::max(uneven_.design.degree + 1, uneven_.design.min_points);
  messages_.about_input("line " + std::to_string(unfit_line_) + ": fewer than " +
                        std::to_string(needed) + " present samples in the output's window: it is nan" +
                        as_more(stream_.unfit()));
}

void UnevenRun::write_ready(bool stopping) {
  std::vector<Block*> ready;
  std::vector<std::pair<std::size_t, std::size_t>> pieces;  // samples, and bytes' end
  for (const Owned& b : waiting_) {
    if (b->complete() && b->parsed.problem.kind == Problem::NONE) {
      ready.push_back(b.get());
      pieces.emplace_back(b->samples(), b->bytes.size());
      continue;
    }
    if (stopping) {  // up to the line feed after its last output's field, or its header
      const std::size_t count = b->outputs.values.size();
      std::size_t end = b->from;
      if (count > 0) {
        const std::size_t lf = b->bytes.find('\n', b->parsed.columns.front().ends[count - 1]);
        end = lf == std::string::npos ? b->bytes.size() : lf + 1;
      }
      ready.push_back(b.get());
      pieces.emplace_back(count, end);
    }
    break;
  }
  workers_.run(ready.size(), [&](std::size_t i) {
    Block& b = *ready[i];
    b.text.clear();
    std::size_t begin = 0;
    if (b.head && header_) {  // the header's name of the standard errors
      const std::string_view bytes = b.bytes;
      const std::string_view separator = separator_at(bytes, header_->begin, header_->end);
      const std::string_view name = bytes.substr(header_->begin, header_->end - header_->begin);
      const std::string added = std::string(separator) + (name.empty() ? "err" : std::string(name)) +
                                std::string(name.empty() ? "" : ERROR_SUFFIX);
      char* p = b.text.room(header_->end + added.size());
      p = std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(header_->end), p);
      p = std::copy(added.begin(), added.end(), p);
      b.text.grow_to(p);
      begin = header_->end;
    }
    format_uneven(b, 0, pieces[i].first, begin, pieces[i].second, request_.digits, uneven_.errors,
                  b.text);
  });
  for (Block* b : ready) {
    if (write_failed_) break;
    if (!io::write_all(out_fd_, b->text.view())) {
      write_failed_ = true;
      if (errno != EPIPE) messages_.say(io::with_reason("cannot write the output", errno));
    }
  }
  waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(ready.size()));
}

Status UnevenRun::status() const {
  if (usage_) return USAGE;
  if (interrupted_) return INTERRUPTED;
  if (write_failed_) return OUTPUT_FAILED;
  if (problem_) return BAD_DATA;
  return not_finite_ || stream_.unfit() > 0 || beyond_ > 0 ? NOT_FINITE : OK;
}

Status UnevenRun::go(Input& input) {
  auto first = std::make_unique<Block>();
  first->head = true;
  if (!find_layout(input, *first)) return status();
  std::vector<Owned> round;
  round.push_back(std::move(first));
  for (;;) {
    workers_.run(round.size(), [&](std::size_t i) {
      parse_block(round[i]->bytes, round[i]->from, layout_, round[i]->parsed);
    });
    const bool going = consume(round);
    if (signalled()) interrupted_ = true;
    if (!going || interrupted_) break;
    if (!more_) {
      // A line too long or a failed read ends the series where it stops.
      const UnevenFault fault = stopped(input) ? stream_.stop(fresh_) : stream_.finish(fresh_);
      hand_out(fresh_);
      report(fault);
      break;
    }
    if (input.slow()) {
      const UnevenFault fault = stream_.flush(fresh_);
      hand_out(fresh_);
      report(fault);
      if (problem_) break;
    }
    write_ready(false);
    if (write_failed_) break;
    read_round(input, round);
  }
  if (!write_failed_ && !interrupted_) write_ready(true);
  if (!problem_ && !write_failed_ && !interrupted_) {
    report_unfit();
    if (beyond_ > 0)
      messages_.about_input(beyond_range(beyond_line_, layout_.columns.front() + 1, beyond_));
  }
  return status();
}

}  // namespace

Status run_uneven(const TextRequest& request, const Messages& messages, int in_fd, int out_fd,
                  const io::Interrupts* interrupts) {
  const int wake = interrupts != nullptr ? interrupts->wake() : -1;
  Input input(in_fd, -1, wake);
  UnevenRun run(request, messages, out_fd, interrupts);
  return run.go(input);
}

}  // namespace talmo::filter
