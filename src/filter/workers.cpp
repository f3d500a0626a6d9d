#include "workers.h"

#include <sched.h>

#include <algorithm>

namespace talmo::filter {
namespace {

// More threads than this gain nothing: the reading and writing, one thread's
// work, are then the slowest part.
constexpr std::size_t MOST = 8;

}  // namespace

Workers::Workers(std::size_t threads) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

Workers::~Workers() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

std::size_t Workers::available() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const std::size_t count = sched_getaffinity(0, sizeof cpus, &cpus) == 0
                                ? static_cast<std::size_t>(CPU_COUNT(&cpus))
                                : 1;
  return std::clamp<std::size_t>(count, 1, MOST) - 1;
}

void Workers::take(std::unique_lock<std::mutex>& lock) {
  while (next_ < count_) {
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
