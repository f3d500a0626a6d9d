#include "writer.h"

#include <algorithm>
#include <cstring>

#include "io/number.h"

namespace talmo::filter {

char* Bytes::room(std::size_t n) {
  if (capacity_ - size_ < n) {
    const std::size_t capacity = std::max(2 * capacity_, size_ + n);
    std::unique_ptr<char[]> data(new char[capacity]);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }
  return data_.get() + size_;
}

void format_block(std::string_view block, const Parsed& parsed, const double* outputs,
                  std::size_t first, std::size_t count, std::size_t begin, std::size_t end,
                  int digits, Bytes& out) {
  if (end == begin) return;  // nothing of the block, and no samples
  char* p = out.room(end - begin + count * io::LONGEST_DOUBLE);
  std::size_t copied = begin;
  for (std::size_t k = first; k < first + count; ++k) {
    const std::size_t field = parsed.begins[k];
    std::memcpy(p, block.data() + copied, field - copied);
    p += field - copied;
    p = io::write_double(p, outputs[k], digits);
    copied = parsed.ends[k];
  }
  std::memcpy(p, block.data() + copied, end - copied);
  out.grow_to(p + (end - copied));
}

}  // namespace talmo::filter
