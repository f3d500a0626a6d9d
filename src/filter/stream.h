// A series of any length, filtered as its samples arrive, in memory that
// depends on the window only.
#pragma once

#include <cstddef>
#include <vector>

#include "kernel.h"
#include "plan.h"

namespace talmo::filter {

class Stream {
 public:
  // wrap_tail: with TALMO_EDGES_WRAP, the last samples of the series (at
  // least np of them, or all when there are fewer), which the first outputs
  // need.
  explicit Stream(const Plan& plan, std::vector<double> wrap_tail = {});

  // Takes the next samples, and appends to out the outputs that they make
  // known, in order.
  void push(const double* x, std::size_t count, std::vector<double>& out);

  // The series has ended: appends the remaining outputs. False, with none
  // appended, when it is shorter than the window.
  bool finish(std::vector<double>& out);

  // The series is cut short: appends the outputs that do not depend on
  // where it ends.
  void stop(std::vector<double>& out);

  // The samples held before the first outputs, unless the series ends
  // sooner: a window, so that the first outputs whose windows are complete
  // go out with its last sample.
  static std::size_t held(const Plan& plan) { return plan.centre.size(); }

 private:
  void start(std::vector<double>& out, bool ends = false);
  void compute(std::size_t n, std::vector<double>& out, bool ends = false);
  void let_go();
  void emit(double v, std::vector<double>& out) { out.push_back(plan_.running ? sum_.add(v) : v); }

  const Plan& plan_;
  std::vector<double> wrap_tail_;
  std::vector<double> first_;   // the first samples, held until enough have come
  std::vector<double> buffer_;  // the extended series from index base_ on
  std::ptrdiff_t base_ = 0;
  std::size_t samples_ = 0;
  std::size_t next_ = 0;  // the next output
  bool started_ = false;
  RunningSum sum_;
};

}  // namespace talmo::filter
