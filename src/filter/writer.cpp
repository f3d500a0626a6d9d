#include "writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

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

void format_block(std::string_view block, const Parsed& parsed,
                  const std::vector<Replaced>& replaced, std::size_t first, std::size_t count,
                  std::size_t begin, std::size_t end, int digits, Bytes& out) {
  if (end == begin) return;  // nothing of the block, and no samples
  char* p = out.room(end - begin + count * replaced.size() * io::LONGEST_DOUBLE);
  std::size_t copied = begin;
  // Each replaced column's fields and outputs, in the order of a line.
  struct Field {
    const std::uint32_t* begins;
    const std::uint32_t* ends;
    const double* outputs;
  };
  std::vector<Field> fields;
  for (const Replaced& r : replaced) {
    const Parsed::Column& c = parsed.columns[r.column];
    fields.push_back({c.begins.data(), c.ends.data(), r.outputs});
  }
  // The lines, with n replaced columns (passed as a constant in the common
  // case of one, for the compiler to use).
  const auto lines = [&](std::size_t n, const Field* in_line) {
    for (std::size_t k = first; k < first + count; ++k) {
      for (std::size_t i = 0; i < n; ++i) {
        const Field& f = in_line[i];
        std::memcpy(p, block.data() + copied, f.begins[k] - copied);
        p += f.begins[k] - copied;
        p = io::write_double(p, f.outputs[k], digits);
        copied = f.ends[k];
      }
    }
  };
  if (fields.size() == 1) {
    const Field one = fields.front();  // held in registers
    lines(1, &one);
  } else {
    lines(fields.size(), fields.data());
  }
  std::memcpy(p, block.data() + copied, end - copied);
  out.grow_to(p + (end - copied));
}

}  // namespace talmo::filter
