// The text side of talmo filter. The input is cut into blocks of whole
// lines; a round of blocks is parsed on the workers, their samples go
// through the stream in order, and every block whose outputs are then all
// known is formatted on the workers and written, in order. Beside the few
// rounds on their way (read, parsed, formatted, written), only the blocks
// that wait for the outputs of their last samples (half a window of lines)
// stay in memory, whatever the input's length.
#include "filter/run.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "edges.h"
#include "input.h"
#include "input_messages.h"
#include "io/fd.h"
#include "io/limits.h"
#include "io/messages.h"
#include "plan.h"
#include "reader.h"
#include "spool.h"
#include "stream.h"
#include "uneven_run.h"
#include "workers.h"
#include "writer.h"

namespace talmo::filter {
namespace {

constexpr std::string_view COPY_FAILED = "cannot keep a copy of the input in a temporary file";

struct Block {
  std::string bytes;
  std::size_t from = 0;        // where its data start: after a header
  std::size_t first_line = 0;  // counted from 0 in the input
  Parsed parsed;
  std::vector<std::vector<double>> outputs;  // for each column, its samples' first on
  // What of it is formatted: its first samples, its bytes before begin.
  std::size_t formatted = 0;
  std::size_t begin = 0;
  bool stops = false;  // holds the line that stops the reading
  bool busy = false;   // a piece of it is being formatted or written
  Bytes text;

  std::size_t known() const { return outputs.empty() ? 0 : outputs.front().size(); }
  bool complete() const { return known() == parsed.count(); }
};

using Owned = std::unique_ptr<Block>;
using Blocks = std::vector<Owned>;

// A piece of a block to format and write: count samples from its first
// not yet formatted, and its bytes from begin to end. The last piece of a
// block owns it.
struct Piece {
  Block* block;
  Owned owned;
  std::size_t count;
  std::size_t end;
};
using Pieces = std::vector<Piece>;

enum class Pass {
  COLLECT,  // reads every sample and keeps the last np (wrap's first pass)
  FILTER,
};

// The steps overlap: while the workers parse one round of blocks, one of
// them reads the next round, others format the pieces of blocks that the
// round before completed, and one writes what the step before formatted.
// Between steps the calling thread pushes the parsed samples through the
// stream, in order.
class Run {
 public:
  Run(const TextRequest& request, const Plan& plan, const Messages& messages, int out_fd,
      const io::Interrupts* interrupts)
      : request_(request),
        interrupts_(interrupts),
        plan_(plan),
        messages_(messages),
        out_fd_(out_fd),
        workers_(Workers::available()),
        round_size_(Workers::available() + 1) {}

  // tails: for each column, its last samples; COLLECT gathers them for FILTER.
  Status go(Input& input, Pass pass, std::vector<std::vector<double>>& tails);

 private:
  // Reads up to the first data line into block; false after a message,
  // the lines before the one it is about written when filtering.
  bool find_layout(Input& input, Pass pass, Block& block);
  void read_round(Input& input, Blocks& round);
  void consume(Owned block, Pass pass, std::vector<Stream>& streams,
               std::vector<std::vector<double>>& tails);
  void hand_out();
  // What can be written of the blocks that wait: those whose outputs are
  // all known; then, when stopping (and nothing more after it) or when the
  // input comes slowly, the next one up to its last output's line.
  Pieces ready(bool stopping, bool slow);
  void format(const Piece& piece) const;
  void write(const Pieces& pieces);
  bool write_bytes(std::string_view bytes);
  void written(Pieces& pieces);
  void report(const Problem& problem, std::size_t first_line);
  void too_few(std::size_t samples);
  bool stopped(const Input& input);

  Owned take_block() {
    if (spare_.empty()) return std::make_unique<Block>();
    Owned b = std::move(spare_.back());
    spare_.pop_back();
    return b;
  }
  void give_back(Owned b) {
    b->from = 0;
    for (std::vector<double>& column : b->outputs) column.clear();
    b->formatted = 0;
    b->begin = 0;
    b->stops = false;
    b->busy = false;
    b->text.clear();
    spare_.push_back(std::move(b));
  }
  void give_back(Blocks& blocks) {
    for (Owned& b : blocks) give_back(std::move(b));
    blocks.clear();
  }

  const TextRequest& request_;
  const io::Interrupts* interrupts_;
  const Plan& plan_;
  const Messages& messages_;
  int out_fd_;
  Workers workers_;
  std::size_t round_size_;
  Layout layout_;
  std::vector<Replaced> replaced_;  // every column, in the order of a line
  Blocks spare_;
  std::deque<Owned> waiting_;  // parsed, not yet formatted
  // Kept from step to step, as every buffer is: the memory stays that of the
  // first steps.
  // For each column, the outputs that a block's samples made known.
  std::vector<std::vector<double>> fresh_;
  std::vector<std::function<void()>> tasks_;
  std::size_t lines_ = 0;
  bool last_line_open_ = false;  // the input's last line has no line feed
  bool more_ = true;             // the input has not ended
  bool problem_ = false;
  bool not_finite_ = false;
  bool write_failed_ = false;
  bool interrupted_ = false;
};

bool Run::find_layout(Input& input, Pass pass, Block& block) {
  input.next(block.bytes);
  for (;;) {
    const Start start =
        find_start(block.bytes, request_.columns, input.at_end(), request_.comments);
    if (pass == Pass::FILTER && (start.kind == Start::PROBLEM || start.kind == Start::NO_DATA))
      write_bytes(std::string_view(block.bytes).substr(0, start.data));
    switch (start.kind) {
      case Start::DATA:
        layout_ = start.layout;
        block.from = start.data;
        for (std::size_t c = 0; c < layout_.columns.size(); ++c) replaced_.push_back({c, nullptr});
        std::sort(replaced_.begin(), replaced_.end(), [this](const Replaced& a, const Replaced& b) {
          return layout_.columns[a.column] < layout_.columns[b.column];
        });
        fresh_.resize(layout_.columns.size());
        return true;
      case Start::PROBLEM:
        report(start.problem, 0);
        return false;
      case Start::NO_DATA:
        lines_ = static_cast<std::size_t>(std::count(block.bytes.begin(), block.bytes.end(), '\n'));
        last_line_open_ = !block.bytes.empty() && block.bytes.back() != '\n';
        if (!stopped(input)) too_few(0);
        return false;
      case Start::MORE:
        input.more(block.bytes);
        break;
    }
  }
}

void Run::report(const Problem& p, std::size_t first_line) {
  problem_ = true;
  if (p.kind != Problem::NONE) messages_.about_input(told(p, first_line + p.line + 1, layout_));
}

// Says why the input stopped before its end, if it did.
bool Run::stopped(const Input& input) {
  if (input.error() != 0) {
    messages_.about_input(io::with_reason("cannot read the input", input.error()));
    problem_ = true;
  } else if (input.tee_error() != 0) {
    messages_.say(io::with_reason(COPY_FAILED, input.tee_error()));
    write_failed_ = true;
  } else if (input.too_long()) {
    report({Problem::TOO_LONG, 0, 0, 0, {}}, lines_);
  }
  return problem_ || write_failed_;
}

// Says that the input ended too soon. Of the data nothing has been written:
// no block is complete before np samples.
void Run::too_few(std::size_t samples) {
  problem_ = true;
  messages_.about_input(too_few_samples(lines_ + (last_line_open_ ? 1 : 0), samples, plan_.np));
}

void Run::read_round(Input& input, Blocks& round) {
  while (round.size() < round_size_) {
    Owned block = take_block();
    if (!input.next(block->bytes)) {
      give_back(std::move(block));
      more_ = false;
      return;
    }
    round.push_back(std::move(block));
    if (input.slow()) return;  // what has come goes on now
  }
}

void Run::consume(Owned block, Pass pass, std::vector<Stream>& streams,
                  std::vector<std::vector<double>>& tails) {
  const Parsed& parsed = block->parsed;
  block->first_line = lines_;
  lines_ += parsed.lines;
  last_line_open_ = !block->bytes.empty() && block->bytes.back() != '\n';
  if (pass == Pass::FILTER && parsed.not_finite && !not_finite_) {
    not_finite_ = true;
    messages_.about_input(
        at(block->first_line + parsed.not_finite->line + 1, parsed.not_finite->column + 1) +
        std::string(NOT_FINITE_SAMPLE));
  }
  if (parsed.problem.kind != Problem::NONE) {
    report(parsed.problem, block->first_line);
    block->stops = true;
  }
  if (pass == Pass::COLLECT) {
    tails.resize(parsed.columns.size());
    const auto keep = static_cast<std::size_t>(plan_.np);
    for (std::size_t c = 0; c < parsed.columns.size(); ++c) {
      std::vector<double>& tail = tails[c];
      tail.insert(tail.end(), parsed.columns[c].values.begin(), parsed.columns[c].values.end());
      if (tail.size() > 2 * keep)
        tail.erase(tail.begin(), tail.end() - static_cast<std::ptrdiff_t>(keep));
    }
    give_back(std::move(block));
    return;
  }
  for (std::size_t c = 0; c < parsed.columns.size(); ++c) {
    fresh_[c].clear();
    streams[c].push(parsed.columns[c].values.data(), parsed.count(), fresh_[c]);
  }
  block->outputs.resize(parsed.columns.size());
  waiting_.push_back(std::move(block));
  hand_out();
}

// The outputs, in order, to the blocks whose samples they belong to; every
// column has as many.
void Run::hand_out() {
  const std::vector<double>& first = fresh_.front();
  std::size_t given = 0;
  for (Owned& b : waiting_) {
    if (given == first.size()) break;
    const std::size_t n = std::min(b->parsed.count() - b->known(), first.size() - given);
    for (std::size_t c = 0; c < fresh_.size(); ++c) {
      b->outputs[c].insert(b->outputs[c].end(),
                           fresh_[c].begin() + static_cast<std::ptrdiff_t>(given),
                           fresh_[c].begin() + static_cast<std::ptrdiff_t>(given + n));
    }
    given += n;
  }
}

Pieces Run::ready(bool stopping, bool slow) {
  Pieces pieces;
  while (!waiting_.empty() && !waiting_.front()->busy) {
    Block& b = *waiting_.front();
    const bool whole = b.complete() && !b.stops;
    const std::size_t count = b.known();
    std::size_t end = b.bytes.size();
    if (!whole) {  // up to the line feed after the last output's fields, or the header
      end = std::max(b.begin, b.from);
      if (count > b.formatted) {
        const std::size_t lf = b.bytes.find('\n', b.parsed.columns.front().ends[count - 1]);
        end = lf == std::string::npos ? b.bytes.size() : lf + 1;
      }
    }
    if (whole || stopping) {
      pieces.push_back({&b, std::move(waiting_.front()), count - b.formatted, end});
      waiting_.pop_front();
      if (whole) continue;
      while (!waiting_.empty()) {
        give_back(std::move(waiting_.front()));
        waiting_.pop_front();
      }
      break;
    }
    // When the input comes slowly, the lines whose outputs are known go on
    // now: they may be all there is for a while.
    if (slow && count > b.formatted) {
      pieces.push_back({&b, nullptr, count - b.formatted, end});
      b.busy = true;
    }
    break;
  }
  return pieces;
}

void Run::format(const Piece& piece) const {
  Block& b = *piece.block;
  std::vector<Replaced> replaced = replaced_;
  for (Replaced& r : replaced) r.outputs = b.outputs[r.column].data();
  format_block(b.bytes, b.parsed, replaced, b.formatted, piece.count, b.begin, piece.end,
               request_.digits, b.text);
}

void Run::write(const Pieces& pieces) {
  for (const Piece& piece : pieces) {
    if (!write_bytes(piece.block->text.view())) return;
  }
}

bool Run::write_bytes(std::string_view bytes) {
  if (io::write_all(out_fd_, bytes)) return true;
  write_failed_ = true;
  // A reader that has gone away wants no more; it needs no message.
  if (errno != EPIPE) messages_.say(io::with_reason("cannot write the output", errno));
  return false;
}

// After the writing: the blocks of last pieces go back, the others go on.
void Run::written(Pieces& pieces) {
  for (Piece& piece : pieces) {
    Block& b = *piece.block;
    b.formatted += piece.count;
    b.begin = piece.end;
    b.text.clear();
    b.busy = false;
    if (piece.owned) give_back(std::move(piece.owned));
  }
  pieces.clear();
}

Status Run::go(Input& input, Pass pass, std::vector<std::vector<double>>& tails) {
  Blocks reading;
  Blocks parsing;
  Pieces formatting;
  Pieces writing;
  parsing.push_back(take_block());
  if (!find_layout(input, pass, *parsing.front())) return write_failed_ ? OUTPUT_FAILED : BAD_DATA;
  std::vector<Stream> streams;
  for (std::size_t c = 0; c < layout_.columns.size(); ++c)
    streams.emplace_back(plan_, c < tails.size() ? tails[c] : std::vector<double>{});
  std::size_t samples = 0;
  bool ended = false;  // the stream has had all its samples
  for (;;) {
    std::vector<std::function<void()>>& tasks = tasks_;
    tasks.clear();
    // The writing first: on one thread, it comes before a read that waits.
    if (!writing.empty()) tasks.emplace_back([this, &writing] { write(writing); });
    for (const Owned& b : parsing) {
      tasks.emplace_back([this, &b] { parse_block(b->bytes, b->from, layout_, b->parsed); });
    }
    for (const Piece& piece : formatting) tasks.emplace_back([this, &piece] { format(piece); });
    // Input that comes slowly is waited for only when nothing else is left.
    if (more_ && !ended && (tasks.empty() || !input.slow())) {
      tasks.emplace_back([this, &input, &reading] { read_round(input, reading); });
    }
    if (tasks.empty()) break;
    workers_.run(tasks.size(), [&tasks](std::size_t i) { tasks[i](); });

    if (interrupts_ != nullptr && interrupts_->signal() != 0) interrupted_ = true;
    written(writing);
    writing.swap(formatting);
    if (interrupted_) written(writing);  // nothing more is written
    for (Owned& b : parsing) {
      if (ended || problem_ || interrupted_) {
        give_back(std::move(b));
        continue;
      }
      samples += b->parsed.count();
      consume(std::move(b), pass, streams, tails);
    }
    parsing.clear();
    parsing.swap(reading);
    // A line too long stops the input after the lines before it.
    if (!ended && !problem_ && !write_failed_ && !interrupted_ &&
        (input.error() != 0 || input.tee_error() != 0 || (!more_ && parsing.empty())))
      stopped(input);
    const bool halted = problem_ || write_failed_ || interrupted_;
    if (!ended && (halted || (!more_ && parsing.empty()))) {
      ended = true;
      if (!halted && samples < static_cast<std::size_t>(plan_.np)) too_few(samples);
      for (std::size_t c = 0; c < streams.size(); ++c) {
        fresh_[c].clear();
        if (problem_ || write_failed_ || interrupted_) {
          streams[c].stop(fresh_[c]);
        } else {
          streams[c].finish(fresh_[c]);
        }
      }
      hand_out();
    }
    if (ended) give_back(parsing);
    if (pass == Pass::FILTER && !write_failed_ && !interrupted_) formatting = ready(ended, input.slow());
  }
  written(writing);
  if (interrupted_) return INTERRUPTED;
  if (write_failed_) return OUTPUT_FAILED;
  if (problem_) return BAD_DATA;
  return not_finite_ ? NOT_FINITE : OK;
}

// Wrap's first pass: the last samples, which its first outputs need; then
// the descriptor to read the input from again.
Status read_wrap_tail(Run& run, const Messages& messages, std::size_t np, Spool& spool, int wake,
                      int& in_fd, std::vector<std::vector<double>>& tails) {
  if (!spool.open()) {
    messages.say(io::with_reason(COPY_FAILED, errno));
    return OUTPUT_FAILED;
  }
  Input first(in_fd, spool.copy(), wake);
  if (const Status status = run.go(first, Pass::COLLECT, tails); status != OK) return status;
  in_fd = spool.again();
  if (in_fd < 0) {
    messages.about_input(io::with_reason("cannot read the input again", errno));
    return BAD_DATA;
  }
  for (std::vector<double>& tail : tails) {
    if (tail.size() > np) tail.erase(tail.begin(), tail.end() - static_cast<std::ptrdiff_t>(np));
  }
  return OK;
}

}  // namespace

Status run(const TextRequest& request, int in_fd, int out_fd, int err_fd,
           const io::Interrupts* interrupts) {
  const int wake = interrupts != nullptr ? interrupts->wake() : -1;
  const Messages messages(err_fd, request.input_name);
  if (request.uneven) return run_uneven(request, messages, in_fd, out_fd, interrupts);
  const Planned planned = make_plan(request.filter);
  if (!planned.plan) {
    messages.say(planned.error);
    return USAGE;
  }
  std::vector<std::vector<double>> tails;
  Spool spool(in_fd);
  if (needs_tail(request.filter.edges)) {
    Run first(request, *planned.plan, messages, out_fd, interrupts);
    const Status status = read_wrap_tail(
        first, messages, static_cast<std::size_t>(request.filter.np), spool, wake, in_fd, tails);
    if (status != OK) return status;
  }
  Run second(request, *planned.plan, messages, out_fd, interrupts);
  Input input(in_fd, -1, wake);
  return second.go(input, Pass::FILTER, tails);
}

}  // namespace talmo::filter
