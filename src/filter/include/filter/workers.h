// A few threads that share out the tasks of one step between them: the
// filter's, and the command line's batches of requests.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace talmo::filter {

class Workers {
 public:
  // Threads to start beside the caller's own; 0 runs every task on it. Those
  // the system will not start are done without.
  explicit Workers(std::size_t threads);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Calls task(i) for each i below count, on the workers and on the calling
  // thread, and returns when all calls have returned.
  void run(std::size_t count, const std::function<void(std::size_t)>& task);

  // Threads worth starting on this machine for this process, beside the caller.
  static std::size_t available();

  // The CPUs this process may run on.
  static std::size_t cores();

  // The threads to share a series out between: `asked` when above 0, else
  // what the environment variable TALMO_THREADS says, else cores(); at most
  // TALMO_MOST_THREADS.
  static std::size_t wanted(int asked);

 private:
  void work();
  // Runs tasks of the current step until none is left; called with the lock.
  void take(std::unique_lock<std::mutex>& lock);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  std::size_t running_ = 0;
  bool stop_ = false;
};

}  // namespace talmo::filter
