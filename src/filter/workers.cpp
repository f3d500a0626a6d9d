/*
 * Runs numbered tasks on a pool of threads, with the calling thread working beside them. run()
 * publishes the task and its count under the mutex and wakes the pool; take() then hands out
 * indices until none is left. The task is held by pointer, so run() waits for the last index to
 * finish before it returns.
 */
#include "workers.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "talmo/filter.hpp"

namespace talmo::filter {
namespace {

// More threads than this gain nothing: the reading and writing, one thread's
// work, are then the slowest part.
constexpr std::size_t MOST = 8;

}  // namespace

Workers::Workers(std::size_t threads) {
  // A thread the system will not start leaves its tasks to those that did,
  // the caller's own at least.
  try {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
  }
}

Workers::~Workers() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so that a thread about to sleep cannot miss the wake-up.
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

std::size_t Workers::cores() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int count = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  return static_cast<std::size_t>(std::max(count, 1));
}

// One less for the calling thread: 4 cores give 3, 16 give 7, 1 gives 0.
std::size_t Workers::available() { return std::min(cores(), MOST) - 1; }

std::size_t Workers::wanted(int asked) {
  const auto capped = [](auto count) {
    return static_cast<std::size_t>(std::min<long long>(count, TALMO_MOST_THREADS));
  };
  if (asked > 0) return capped(asked);
  if (const char* text = std::getenv("TALMO_THREADS")) {
    char* end = nullptr;
    const long count = std::strtol(text, &end, 10);
    // Text such as "4x" or "0" falls through to the cores.
    if (end != text && *end == '\0' && count > 0) return capped(count);
  }
  return capped(static_cast<long long>(cores()));
}

void Workers::take(std::unique_lock<std::mutex>& lock) {
  while (next_ < count_) {
    // Claimed under the lock, so that no index runs twice; the task itself runs unlocked.
    const std::size_t i = next_++;
    ++running_;
    lock.unlock();
    (*task_)(i);
    lock.lock();
    --running_;
  }
  if (running_ == 0) done_.notify_all();
}

void Workers::run(std::size_t count, const std::function<void(std::size_t)>& task) {
  std::unique_lock<std::mutex> lock(mutex_);
  task_ = &task;
  count_ = count;
  next_ = 0;
  wake_.notify_all();
  take(lock);
  done_.wait(lock, [this] { return next_ >= count_ && running_ == 0; });
  task_ = nullptr;
  // With next_ equal to count_, woken threads go back to sleep.
  count_ = 0;
  next_ = 0;
}

void Workers::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || next_ < count_; });
    if (stop_) return;
    take(lock);
  }
}

}  // namespace talmo::filter
