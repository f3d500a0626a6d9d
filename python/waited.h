// Work that may take long, done without the GIL on a thread of its own while
// the caller looks at the signals: a KeyboardInterrupt is raised within a
// few hundredths of a second. The work itself, inside the libraries, cannot
// stop halfway: it ends on its own thread and its result is dropped.
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <utility>

namespace talmo::python {

namespace py = pybind11;

template <class Work>
auto waited(Work work) -> decltype(work()) {
  using Result = decltype(work());
  auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
  std::future<Result> result = task->get_future();
  std::thread([task] { (*task)(); }).detach();
  for (;;) {
    {
      const py::gil_scoped_release unlocked;
      if (result.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready) break;
    }
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }
  return result.get();
}

}  // namespace talmo::python
