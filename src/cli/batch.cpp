#include "batch.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "filter/workers.h"
#include "io/messages.h"
#include "status.h"

namespace talmo::cli {

bool Lines::fill() {
  constexpr std::size_t BLOCK = 1 << 16;
  buffer_.erase(0, start_);
  start_ = 0;
  out_.flush();
  const std::size_t had = buffer_.size();
  buffer_.resize(had + BLOCK);
  ssize_t n;
  do n = ::read(fd_, buffer_.data() + had, BLOCK);
  while (n < 0 && errno == EINTR);
  buffer_.resize(had + static_cast<std::size_t>(n > 0 ? n : 0));
  if (n < 0) error_ = errno;
  if (n <= 0) ended_ = true;
  return n > 0;
}

// Reads past the rest of the line under way, a block at a time.
std::string_view Lines::skip_long_line() {
  too_long_ = true;
  ++number_;
  for (;;) {
    start_ = buffer_.size();
    if (ended_ || !fill()) return {};
    if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
      start_ = end + 1;
      return {};
    }
  }
}

std::optional<std::string_view> Lines::next() {
  too_long_ = false;
  std::size_t end;
  // Each byte is looked at once, however many blocks a line takes.
  std::size_t looked = start_;
  while ((end = buffer_.find('\n', looked)) == std::string::npos) {
    const std::size_t partial = buffer_.size() - start_;
    if (partial > LONGEST) return skip_long_line();
    if (ended_ || !fill()) {
      if (start_ == buffer_.size() || error_ != 0) return std::nullopt;
      end = buffer_.size();
      break;
    }
    looked = partial;  // fill() moved the line to the front
  }
  std::string_view line(buffer_.data() + start_, end - start_);
  start_ = end < buffer_.size() ? end + 1 : end;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";  // of UTF-8, before the first line
  if (number_ == 0 && line.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK)
    line.remove_prefix(BYTE_ORDER_MARK.size());
  ++number_;
  return line;
}

bool Lines::holds_line() const {
  return buffer_.find('\n', start_) != std::string::npos || (ended_ && start_ < buffer_.size());
}

std::string Lines::why() const {
  if (error_ == 0) return {};
  return io::with_reason("cannot read the input", error_);
}

namespace {

// Items move, never copy: a deque does not move what it holds as it grows, and
// a rational's move may throw, which would make a vector copy them.
using Items = std::deque<Item>;

void solve(Item& item, const ReadRequest& read, Solver& solver) {
  if (!item.failure.empty()) return;  // a line too long
  try {
    item.request = read(item.line);
    item.answer = solver.answer(*item.request);
  } catch (const UsageError& e) {
    item.failure = e.what();
  } catch (const RequestError& e) {
    item.failure = e.what();
  } catch (...) {
    item.error = std::current_exception();
  }
}

// Writes an item's answer or failure.
void record(const Item& item, Session& session) {
  if (item.error) std::rethrow_exception(item.error);
  if (!item.request) {
    session.fail(nullptr, item.where, item.failure);
  } else if (item.answer) {
    session.record(*item.request, *item.answer, item.where);
  } else {
    session.fail(&*item.request, item.where, item.failure);
  }
}

// The items under way, in their order, each answered by the calling thread
// or one of the helpers, a few items at a time, each thread with its solver.
// A helper's answers, once written, go back to it to be let go: memory is
// best freed by the thread that took it.
class Answering {
 public:
  struct Answered {
    Item item;
    std::size_t by;  // the thread that answered it
  };
  using Answers = std::deque<Answered>;

  Answering(const Settings& settings, const ReadRequest& read, std::size_t threads) : read_(read) {
    for (std::size_t t = 0; t < threads; ++t) solvers_.push_back(std::make_unique<Solver>(settings));
    spent_.resize(threads);
    for (std::size_t t = 1; t < threads; ++t) helpers_.emplace_back([this, t] { help(t); });
  }
  ~Answering() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : helpers_) t.join();
  }
  Answering(const Answering&) = delete;
  Answering& operator=(const Answering&) = delete;

  // The items under way.
  std::size_t count() const { return count_; }

  void add(Items& items) {
    if (items.empty()) return;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      for (Item& item : items) entries_.push_back({std::move(item), WAITING, 0});
      count_ += items.size();
    }
    const bool many = items.size() > SLICE;
    items.clear();
    if (many) {
      work_.notify_all();
    } else {
      work_.notify_one();
    }
  }

  // The oldest items, answered: at least one, unless none is under way.
  // Answers others on this thread while the oldest is not answered.
  void take(Answers& out) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!entries_.empty() && entries_.front().state != DONE) {
      if (next_ < entries_.size()) {
        answer(0, 1, lock);
      } else {
        done_.wait(lock);
      }
    }
    while (!entries_.empty() && entries_.front().state == DONE) {
      Entry& entry = entries_.front();
      out.push_back({std::move(entry.item), entry.by});
      entries_.pop_front();
      --next_;
      --count_;
    }
  }

  // Items written: each let go of by the thread that answered it.
  void let_go(Answers& written) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      for (Answered& a : written) {
        if (a.by != 0) spent_[a.by].push_back(std::move(a.item));
      }
    }
    written.clear();
  }

 private:
  enum State { WAITING, ANSWERING, DONE };
  struct Entry {
    Item item;
    State state;
    std::size_t by;
  };
  // The items a helper takes at a time.
  static constexpr std::size_t SLICE = 4;

  // Answers up to `most` of the next waiting items on thread t; called with the lock.
  void answer(std::size_t t, std::size_t most, std::unique_lock<std::mutex>& lock) {
    const std::size_t first = next_;
    while (next_ < entries_.size() && next_ - first < most) {
      Entry& entry = entries_[next_++];
      entry.state = ANSWERING;
      entry.by = t;
    }
    const std::size_t count = next_ - first;
    // Entries stay where they are while they are answered: only those done leave.
    std::vector<Entry*> slice;
    slice.reserve(count);
    for (std::size_t i = first; i < first + count; ++i) slice.push_back(&entries_[i]);
    const bool oldest = first == 0;
    lock.unlock();
    for (Entry* entry : slice) solve(entry->item, read_, *solvers_[t]);
    lock.lock();
    for (Entry* entry : slice) entry->state = DONE;
    if (oldest || slice.front() == &entries_.front()) done_.notify_one();
  }

  void help(std::size_t t) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (!spent_[t].empty()) {
        Items spent;
        spent.swap(spent_[t]);
        lock.unlock();
        spent.clear();
        lock.lock();
      }
      work_.wait(lock, [&] { return stop_ || next_ < entries_.size(); });
      if (stop_) return;
      answer(t, SLICE, lock);
    }
  }

  const ReadRequest& read_;
  std::vector<std::unique_ptr<Solver>> solvers_;
  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::deque<Entry> entries_;
  std::size_t next_ = 0;  // the first that waits to be answered
  std::size_t count_ = 0;
  std::vector<Items> spent_;
  bool stop_ = false;
};

}  // namespace

void answer_batch(Lines& lines, Session& session, const Settings& settings, const ReadRequest& read) {
  const std::size_t threads = filter::Workers::wanted(0);
  const std::size_t most = LINES_A_THREAD * threads;
  Answering answering(settings, read, threads);
  Items read_items;
  Answering::Answers answered;
  bool more = true;  // the input has not ended
  const auto take_line = [&] {
    const std::optional<std::string_view> line = lines.next();
    if (!line) {
      more = false;
    } else if (lines.too_long()) {
      read_items.push_back({line_where(lines.number()), {}, std::nullopt,
                            "the line is longer than " + std::string(io::LONGEST_LINE_SIZE) +
                                ": no request is that long",
                            std::nullopt, nullptr});
    } else if (!holds_no_request(*line)) {
      read_items.push_back(
          {line_where(lines.number()), std::string(*line), std::nullopt, {}, std::nullopt, nullptr});
    }
  };
  while (!session.stopped()) {
    // Half the lines answered, as many more are read: the helpers are woken
    // for many lines at a time, not for each one.
    if (answering.count() <= most / 2) {
      while (more && answering.count() + read_items.size() < most && lines.holds_line()) take_line();
    }
    answering.add(read_items);
    answering.take(answered);
    if (answered.empty()) {
      if (!more) break;
      take_line();  // waits for input, the answers so far written out
      answering.add(read_items);
      continue;
    }
    for (const Answering::Answered& a : answered) {
      if (session.stopped()) break;
      record(a.item, session);
    }
    answering.let_go(answered);
  }
}

}  // namespace talmo::cli
