// The text side of talmo filter. The input is cut into blocks of whole
// lines, and each block goes through five steps: read, parsed, its samples
// pushed through the stream, formatted and written. Every thread of the run
// takes whichever step is ready, the order of their priority: the writing,
// the stream, the reading, the formatting and the parsing. The reading, the
// stream and the writing take one block at a time, in order; any number of
// blocks are parsed and formatted at once. Beside the few blocks on their
// way (a bounded queue), only the blocks that wait for the outputs of their
// last samples (half a window of lines) stay in memory, whatever the input's
// length.
#include "filter/run.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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

// The most blocks on their way between the reading and the writing.
constexpr std::size_t MOST_BLOCKS = 8;
// How often a thread without a step lets others run before it sleeps.
constexpr int TURNS = 64;

// The most zeros that a probe started late takes at once for the samples before.
constexpr std::size_t PROBE_ZEROS = 1 << 16;

// A sample's mark for the probes: NaN when it is not finite, else 0.
double mark(double v) { return std::isfinite(v) ? 0 : std::numeric_limits<double>::quiet_NaN(); }

constexpr std::string_view COPY_FAILED = "cannot keep a copy of the input in a temporary file";

struct Block {
  std::string bytes;
  std::size_t from = 0;        // where its data start: after a header
  std::size_t first_line = 0;  // counted from 0 in the input
  Parsed parsed;
  enum Stage { READ, PARSING, PARSED } stage = READ;  // before the stream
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
  enum Stage { WAITING, FORMATTING, FORMATTED } stage = WAITING;
};
using Pieces = std::vector<Piece>;

enum class Pass {
  COLLECT,  // reads every sample and keeps the last np (wrap's first pass)
  FILTER,
};

// The steps of one pass, on the threads of the run (Workers::wanted: one a
// CPU, or TALMO_THREADS). One lock guards what the steps hand on to each
// other; a thread holds it only to take a step and to hand its result on.
class Run {
 public:
  Run(const TextRequest& request, const Plan& plan, const Messages& messages, int out_fd,
      const io::Interrupts* interrupts)
      : request_(request),
        interrupts_(interrupts),
        plan_(plan),
        messages_(messages),
        out_fd_(out_fd),
        threads_(Workers::wanted(0)),
        workers_(threads_ - 1) {}

  // tails: for each column, its last samples; COLLECT gathers them for FILTER.
  Status go(Input& input, Pass pass, std::vector<std::vector<double>>& tails);

 private:
  enum class Step { NONE, READ, PARSE, STREAM, FORMAT, WRITE };
  // What a pass works on.
  struct Work {
    Input& input;
    Pass pass;
    std::vector<Stream>& streams;
    std::vector<std::vector<double>>& tails;
  };

  // Reads up to the first data line into block; false after a message,
  // the lines before the one it is about written when filtering.
  bool find_layout(Input& input, Pass pass, Block& block);
  // A thread's share of the pass: steps as long as any is left.
  void work(const Work& w);
  // The next step to take, with the lock; NONE when none is ready.
  Step next_step();
  // Takes the step, without the lock, and hands its result on with it.
  void take(Step step, const Work& w, std::unique_lock<std::mutex>& lock);
  void read(const Work& w, std::unique_lock<std::mutex>& lock);
  void parse(std::unique_lock<std::mutex>& lock);
  void flow(const Work& w, std::unique_lock<std::mutex>& lock);
  void format_next(std::unique_lock<std::mutex>& lock);
  void write_next(std::unique_lock<std::mutex>& lock);
  // Ends the streams: at the input's end, or cut short.
  void end(const Work& w, bool cut);
  bool halted() const { return problem_ || write_failed_ || interrupted_; }
  // Whether nothing more is written.
  bool silenced() const { return write_failed_ || interrupted_; }
  // Whether the pass has nothing left to do, nor anything under way.
  bool finished() const {
    return ended_ && read_.empty() && running_ == 0 && (pieces_.empty() || silenced());
  }
  // A bounded queue: blocks read, and pieces, two a thread and MOST_BLOCKS
  // in all, whatever the number of threads.
  bool room() const {
    return read_.size() + pieces_.size() < std::min(2 * threads_ + 2, MOST_BLOCKS);
  }
  // Lets go of the lock, having taken a step, and wakes a thread that waits
  // when another step is ready.
  void pass_on(std::unique_lock<std::mutex>& lock) {
    const bool more = idle_ > 0 && next_step() != Step::NONE;
    lock.unlock();
    if (more) wake_.notify_one();
  }

  // Pushes a block's samples through the streams; a block done with goes to spent.
  void consume(Owned block, Pass pass, std::vector<Stream>& streams,
               std::vector<std::vector<double>>& tails, Blocks& spent);
  void hand_out();
  // Counts a block's outputs from its sample `from` on, the first of them
  // fresh_'s `given`, that are not finite though their windows' samples are.
  void count_beyond(const Block& b, std::size_t from, std::size_t given);
  // Starts the probes, `before` samples having come, all finite.
  void start_probes(const std::vector<std::vector<double>>& tails, std::size_t before);
  void push_probes(const Parsed& parsed);
  // What can be written of the blocks that wait: those whose outputs are
  // all known; then, when stopping (and nothing more after it) or when the
  // input comes slowly, the next one up to its last output's line.
  Pieces ready(bool stopping, bool slow);
  void format(const Piece& piece) const;
  bool write_bytes(std::string_view bytes) const;
  void written(Piece& piece);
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
    b->stage = Block::READ;
    for (std::vector<double>& column : b->outputs) column.clear();
    b->formatted = 0;
    b->begin = 0;
    b->stops = false;
    b->busy = false;
    b->text.clear();
    spare_.push_back(std::move(b));
  }

  const TextRequest& request_;
  const io::Interrupts* interrupts_;
  const Plan& plan_;
  const Messages& messages_;
  int out_fd_;
  std::size_t threads_;
  Workers workers_;
  Layout layout_;
  std::vector<Replaced> replaced_;  // every column, in the order of a line

  std::mutex mutex_;
  std::condition_variable wake_;  // a step may be ready, or the pass finished
  std::size_t idle_ = 0;          // threads waiting for a step
  std::size_t running_ = 0;       // steps under way
  std::atomic<std::size_t> handed_ = 0;  // steps done: what they hand on may make others ready
  bool reading_ = false;
  bool flowing_ = false;  // the stream's step is under way
  bool writing_ = false;
  bool recheck_ = false;  // a block's piece is written: more of it may be ready
  bool slow_ = false;     // the input comes slowly
  bool ended_ = false;    // the streams have had all their samples
  std::deque<Owned> read_;    // read, not yet through the streams, in order
  std::deque<Piece> pieces_;  // to format and write, in order
  Blocks spare_;
  // Kept by the stream's step, as every buffer is: the memory stays that of
  // the first blocks.
  std::deque<Owned> waiting_;  // through the streams, not yet wholly formatted
  // For each column, the outputs that a block's samples made known.
  std::vector<std::vector<double>> fresh_;
  std::size_t samples_ = 0;
  std::size_t lines_ = 0;
  bool last_line_open_ = false;  // the input's last line has no line feed
  bool more_ = true;             // the input has not ended
  // Set by one step, read by all: the stream's step finds a problem in the
  // data, the writing fails, a signal comes.
  std::atomic<bool> problem_ = false;
  bool not_finite_ = false;
  // From the first sample that is not finite on: for each column, the
  // filter of its marks, NaN where a sample is not finite and 0 elsewhere,
  // whose outputs are NaN exactly where the windows hold such a sample. Its
  // outputs come as the column's do, for as many samples.
  std::optional<Plan> probe_plan_;  // with 0 in place of a constant beyond the ends
  std::vector<Stream> probes_;
  std::vector<std::vector<double>> probed_;  // their outputs beside fresh_'s
  std::vector<double> marks_;
  // The outputs beyond the doubles' range, not finite though their windows'
  // samples are, and the first one's line and column (from 1).
  std::size_t beyond_ = 0;
  std::size_t beyond_line_ = 0;
  std::size_t beyond_column_ = 0;
  std::atomic<bool> write_failed_ = false;
  std::atomic<bool> interrupted_ = false;
};

bool Run::find_layout(Input& input, Pass pass, Block& block) {
  input.next(block.bytes);
  for (;;) {
    const Start start =
        find_start(block.bytes, request_.columns, input.at_end(), request_.comments);
    if (pass == Pass::FILTER && (start.kind == Start::PROBLEM || start.kind == Start::NO_DATA))
      if (!write_bytes(std::string_view(block.bytes).substr(0, start.data))) write_failed_ = true;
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

void Run::consume(Owned block, Pass pass, std::vector<Stream>& streams,
                  std::vector<std::vector<double>>& tails, Blocks& spent) {
  const Parsed& parsed = block->parsed;
  block->first_line = lines_;
  lines_ += parsed.lines;
  last_line_open_ = !block->bytes.empty() && block->bytes.back() != '\n';
  if (pass == Pass::FILTER && parsed.not_finite && !not_finite_) {
    not_finite_ = true;
    if (probes_.empty()) start_probes(tails, samples_ - parsed.count());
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
    spent.push_back(std::move(block));
    return;
  }
  for (std::size_t c = 0; c < parsed.columns.size(); ++c) {
    fresh_[c].clear();
    streams[c].push(parsed.columns[c].values.data(), parsed.count(), fresh_[c]);
  }
  push_probes(parsed);
  block->outputs.resize(parsed.columns.size());
  // A piece of the block may be formatted while its outputs come: they stay where they are.
  for (std::vector<double>& column : block->outputs) column.reserve(parsed.count());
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
    const std::size_t known = b->known();
    const std::size_t n = std::min(b->parsed.count() - known, first.size() - given);
    for (std::size_t c = 0; c < fresh_.size(); ++c) {
      b->outputs[c].insert(b->outputs[c].end(),
                           fresh_[c].begin() + static_cast<std::ptrdiff_t>(given),
                           fresh_[c].begin() + static_cast<std::ptrdiff_t>(given + n));
    }
    count_beyond(*b, known, given);
    given += n;
  }
}

void Run::count_beyond(const Block& b, std::size_t from, std::size_t given) {
  for (std::size_t k = from; k < b.known(); ++k) {
    for (std::size_t c = 0; c < b.outputs.size(); ++c) {
      if (std::isfinite(b.outputs[c][k])) continue;
      if (!probes_.empty() && std::isnan(probed_[c][given + k - from])) continue;
      if (beyond_ == 0) {
        beyond_line_ = b.first_line + line_in_block(b.bytes, b.parsed.columns[c], k) + 1;
        beyond_column_ = layout_.columns[c] + 1;
      }
      ++beyond_;
    }
  }
}

void Run::start_probes(const std::vector<std::vector<double>>& tails, std::size_t before) {
  const Plan* plan = &plan_;
  if (plan_.cval != 0) {
    probe_plan_ = plan_;
    probe_plan_->cval = 0;
    plan = &*probe_plan_;
  }
  probed_.resize(layout_.columns.size());
  for (std::size_t c = 0; c < layout_.columns.size(); ++c) {
    std::vector<double> tail = c < tails.size() ? tails[c] : std::vector<double>{};
    std::transform(tail.begin(), tail.end(), tail.begin(), mark);
    probes_.emplace_back(*plan, std::move(tail));
  }
  // The outputs of the samples before are known already, and so dropped.
  marks_.assign(std::min(before, PROBE_ZEROS), 0.0);
  for (Stream& probe : probes_) {
    for (std::size_t pushed = 0; pushed < before; pushed += marks_.size()) {
      probe.push(marks_.data(), std::min(marks_.size(), before - pushed), probed_.front());
      probed_.front().clear();
    }
  }
}

void Run::push_probes(const Parsed& parsed) {
  for (std::size_t c = 0; c < probes_.size(); ++c) {
    const std::vector<double>& values = parsed.columns[c].values;
    marks_.resize(values.size());
    std::transform(values.begin(), values.end(), marks_.begin(), mark);
    probed_[c].clear();
    probes_[c].push(marks_.data(), marks_.size(), probed_[c]);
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

bool Run::write_bytes(std::string_view bytes) const {
  if (io::write_all(out_fd_, bytes)) return true;
  // A reader that has gone away wants no more; it needs no message.
  if (errno != EPIPE) messages_.say(io::with_reason("cannot write the output", errno));
  return false;
}

// After the writing: the block of a last piece goes back, another goes on.
void Run::written(Piece& piece) {
  Block& b = *piece.block;
  b.formatted += piece.count;
  b.begin = piece.end;
  b.text.clear();
  b.busy = false;
  if (piece.owned) {
    give_back(std::move(piece.owned));
  } else {
    recheck_ = true;
  }
}

Run::Step Run::next_step() {
  if (interrupts_ != nullptr && interrupts_->signal() != 0) interrupted_ = true;
  if (!writing_ && !silenced() && !pieces_.empty() && pieces_.front().stage == Piece::FORMATTED)
    return Step::WRITE;
  const bool over = !more_ && !reading_ && read_.empty();  // the input has ended
  if (!flowing_ && ((!read_.empty() && read_.front()->stage == Block::PARSED) ||
                    (!ended_ && (halted() || over)) || recheck_))
    return Step::STREAM;
  const bool readable = !reading_ && more_ && !ended_ && !halted() && room();
  // Input that comes slowly is waited for only when nothing else is left.
  if (readable && !slow_) return Step::READ;
  for (const Piece& piece : pieces_) {
    if (piece.stage == Piece::WAITING && !silenced()) return Step::FORMAT;
  }
  for (const Owned& b : read_) {
    if (b->stage == Block::READ) return Step::PARSE;
  }
  if (readable && running_ == 0) return Step::READ;
  return Step::NONE;
}

void Run::work(const Work& w) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    const Step step = next_step();
    if (step == Step::NONE) {
      if (finished()) break;
      // The next block comes soon, mostly: a few turns given to other
      // threads cost less than a sleep and a wake.
      const std::size_t seen = handed_;
      lock.unlock();
      for (int turn = 0; turn < TURNS && handed_ == seen; ++turn) std::this_thread::yield();
      lock.lock();
      if (handed_ != seen) continue;
      ++idle_;
      wake_.wait(lock);
      --idle_;
      continue;
    }
    ++running_;
    take(step, w, lock);
    --running_;
    ++handed_;
  }
  wake_.notify_all();
}

void Run::take(Step step, const Work& w, std::unique_lock<std::mutex>& lock) {
  switch (step) {
    case Step::READ: return read(w, lock);
    case Step::PARSE: return parse(lock);
    case Step::STREAM: return flow(w, lock);
    case Step::FORMAT: return format_next(lock);
    case Step::WRITE: return write_next(lock);
    case Step::NONE: return;
  }
}

void Run::read(const Work& w, std::unique_lock<std::mutex>& lock) {
  reading_ = true;
  Owned block = take_block();
  pass_on(lock);
  const bool got = w.input.next(block->bytes);
  lock.lock();
  reading_ = false;
  slow_ = w.input.slow();
  if (!got) {
    more_ = false;
    give_back(std::move(block));
  } else if (ended_) {
    give_back(std::move(block));
  } else {
    read_.push_back(std::move(block));
  }
}

void Run::parse(std::unique_lock<std::mutex>& lock) {
  Block* block = nullptr;
  for (const Owned& b : read_) {
    if (b->stage == Block::READ) {
      block = b.get();
      break;
    }
  }
  block->stage = Block::PARSING;
  pass_on(lock);
  parse_block(block->bytes, block->from, layout_, block->parsed);
  lock.lock();
  block->stage = Block::PARSED;
}

// The stream's step: the blocks parsed, in order; the end of the stream
// when the input has ended or the pass is cut short; then the pieces that
// this makes ready.
void Run::flow(const Work& w, std::unique_lock<std::mutex>& lock) {
  flowing_ = true;
  recheck_ = false;
  Blocks parsed;
  while (!read_.empty() && read_.front()->stage == Block::PARSED) {
    parsed.push_back(std::move(read_.front()));
    read_.pop_front();
  }
  const bool over = !more_ && !reading_ && read_.empty();
  const bool halt = halted();
  pass_on(lock);
  Blocks spent;
  for (Owned& b : parsed) {
    if (ended_ || halt || problem_) {
      spent.push_back(std::move(b));
      continue;
    }
    samples_ += b->parsed.count();
    consume(std::move(b), w.pass, w.streams, w.tails, spent);
  }
  lock.lock();
  for (Owned& b : spent) give_back(std::move(b));
  // The stream's step alone sets ended_; others read it with the lock.
  if (!ended_ && (halted() || over)) {
    // A line too long stops the input after the lines before it.
    if (!halted()) stopped(w.input);
    const bool cut = halted();
    lock.unlock();
    end(w, cut);
    lock.lock();
    ended_ = true;
    for (const Owned& b : read_) {
      if (b->stage == Block::READ) b->stage = Block::PARSED;  // to be let go, not parsed
    }
  }
  if (w.pass == Pass::FILTER && !silenced()) {
    for (Piece& piece : ready(ended_, slow_)) pieces_.push_back(std::move(piece));
  }
  flowing_ = false;
}

void Run::end(const Work& w, bool cut) {
  if (!cut && samples_ < static_cast<std::size_t>(plan_.np)) too_few(samples_);
  const auto end_stream = [&](Stream& stream, std::vector<double>& out) {
    out.clear();
    if (cut || problem_) {
      stream.stop(out);
    } else {
      stream.finish(out);
    }
  };
  for (std::size_t c = 0; c < w.streams.size(); ++c) end_stream(w.streams[c], fresh_[c]);
  for (std::size_t c = 0; c < probes_.size(); ++c) end_stream(probes_[c], probed_[c]);
  hand_out();
}

void Run::format_next(std::unique_lock<std::mutex>& lock) {
  Piece* piece = nullptr;
  for (Piece& p : pieces_) {
    if (p.stage == Piece::WAITING) {
      piece = &p;
      break;
    }
  }
  piece->stage = Piece::FORMATTING;
  pass_on(lock);
  format(*piece);
  lock.lock();
  piece->stage = Piece::FORMATTED;
}

void Run::write_next(std::unique_lock<std::mutex>& lock) {
  writing_ = true;
  Piece piece = std::move(pieces_.front());
  pieces_.pop_front();
  pass_on(lock);
  // A signal stops the output after the piece written before it: whole lines.
  const bool stop = interrupts_ != nullptr && interrupts_->signal() != 0;
  const bool failed = !stop && !write_bytes(piece.block->text.view());
  lock.lock();
  writing_ = false;
  if (stop) interrupted_ = true;
  if (failed) write_failed_ = true;
  written(piece);
}

Status Run::go(Input& input, Pass pass, std::vector<std::vector<double>>& tails) {
  Owned first = take_block();
  if (!find_layout(input, pass, *first)) return write_failed_ ? OUTPUT_FAILED : BAD_DATA;
  read_.push_back(std::move(first));
  slow_ = input.slow();
  std::vector<Stream> streams;
  for (std::size_t c = 0; c < layout_.columns.size(); ++c)
    streams.emplace_back(plan_, c < tails.size() ? tails[c] : std::vector<double>{});
  // A wrap's first windows hold the last samples.
  const bool tail_not_finite = std::any_of(tails.begin(), tails.end(), [](const std::vector<double>& tail) {
    return std::any_of(tail.begin(), tail.end(), [](double v) { return !std::isfinite(v); });
  });
  if (pass == Pass::FILTER && tail_not_finite) start_probes(tails, 0);
  const Work w{input, pass, streams, tails};
  workers_.run(threads_, [this, &w](std::size_t) { work(w); });
  if (interrupted_) return INTERRUPTED;
  if (write_failed_) return OUTPUT_FAILED;
  if (problem_) return BAD_DATA;
  if (beyond_ > 0) messages_.about_input(beyond_range(beyond_line_, beyond_column_, beyond_));
  return not_finite_ || beyond_ > 0 ? NOT_FINITE : OK;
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
