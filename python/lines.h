// The lines of an array filtered along one axis, a block of samples at a
// time: samples of any number type read and converted a block at a time,
// the signals looked at between blocks, and no buffer larger than a block.
#pragma once

#include <pybind11/numpy.h>

#include <cstddef>
#include <vector>

#include "talmo/filter.hpp"

namespace talmo::python {

namespace py = pybind11;

using Read = double (*)(const char*);
using Write = void (*)(char*, double);

// Where the lines of an array and of its result lie, in bytes: the shape
// and strides without the filtered axis, which has n samples a stride apart.
struct Lines {
  const char* x = nullptr;
  char* y = nullptr;
  std::vector<std::ptrdiff_t> shape;
  std::vector<std::ptrdiff_t> x_strides;
  std::vector<std::ptrdiff_t> y_strides;
  std::size_t n = 0;
  std::ptrdiff_t x_stride = 0;
  std::ptrdiff_t y_stride = 0;
  Read read = nullptr;
  Write write = nullptr;
  // The samples are float64 where the filter reads them, and so is y.
  bool direct = false;
  // Where the lines' first samples lie in longer series of `length`
  // samples (see talmo_filter_apply_at); 0 and n for whole lines.
  std::ptrdiff_t origin = 0;
  std::size_t length = 0;
};

// A reader of samples of this type; none for a type that must be converted
// by NumPy first.
Read reader_of(const py::dtype& type);

// The lines of x along axis, and of y, of x's shape and of float64 or
// float32. x's type must have a reader.
Lines lines_of(const py::array& x, py::array& y, int axis);

// Filters every line, the blocks of the lines shared out between `threads`
// threads, with the same bits on any number. False, with the Python error
// set, when a signal stopped it. Called without the GIL, which it takes only
// to look at the signals.
bool filter_lines(const filter::Filter& filter, bool wrap, const Lines& lines, std::size_t threads);

}  // namespace talmo::python
