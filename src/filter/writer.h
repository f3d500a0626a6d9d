// The output: the input's bytes with each sample's field replaced by its
// output, formatted into one buffer a block.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "reader.h"

namespace talmo::filter {

// A growing byte buffer whose new bytes are not cleared first.
class Bytes {
 public:
  // Room for at least n bytes beyond the size; returns where they start.
  char* room(std::size_t n);
  void grow_to(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
  void clear() { size_ = 0; }
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// A column whose fields are replaced: its place among the layout's
// columns, and the outputs of its samples, the block's first sample's first.
struct Replaced {
  std::size_t column = 0;
  const double* outputs = nullptr;
};

// Appends to out the block's bytes from begin to end, in each line of the
// samples first to first + count - 1 (which lie between) the fields of the
// replaced columns (given in the order their fields stand in a line, each
// field once) replaced by their outputs, each as io::write_double writes it with those
// digits.
void format_block(std::string_view block, const Parsed& parsed,
                  const std::vector<Replaced>& replaced, std::size_t first, std::size_t count,
                  std::size_t begin, std::size_t end, int digits, Bytes& out);

}  // namespace talmo::filter
