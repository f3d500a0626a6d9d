// The rows of a 2-D array shared out between threads, each row on one of
// them, for the calls that filter a row at a time.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace talmo::python {

// work(row, threads) for every row from 0 to rows - 1 on up to `threads`
// threads, each call given the threads it may share its own row out
// between: all of them for a single row, else 1. Called without the GIL.
// The first exception thrown stops the others from taking new rows and is
// rethrown here.
template <class Work>
void each_row(std::size_t rows, std::size_t threads, Work work) {
  const std::size_t used = std::min(std::max<std::size_t>(threads, 1), rows);
  const int within = rows == 1 ? static_cast<int>(std::max<std::size_t>(threads, 1)) : 1;
  std::atomic<std::size_t> next{0};
  std::vector<std::exception_ptr> failed(used);
  auto run = [&](std::size_t thread) {
    try {
      for (std::size_t r; (r = next++) < rows;) work(r, within);
    } catch (...) {
      failed[thread] = std::current_exception();
      next = rows;
    }
  };
  std::vector<std::thread> others;
  for (std::size_t i = 1; i < used; ++i) others.emplace_back(run, i);
  if (used > 0) run(0);
  for (std::thread& thread : others) thread.join();
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
}

}  // namespace talmo::python
