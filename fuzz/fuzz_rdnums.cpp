// The number list reader fed any bytes. The input is a header of four bytes,
// NVALS and then the length of the text (each a little-endian 16-bit word),
// followed by the text. The text lies at the very end of a heap block of
// exactly NCHAR bytes and VALS is a heap block of exactly n floats, so that
// a read past character NCHAR or a store past element n is caught. The call
// must report IERR 0 or 1 and 0 <= NUSED <= NCHAR, deliver no more than n
// values and no NaN, leave 0.0 in every element after the last delivered,
// leave VALS alone when it fails at once, and give the same again when
// called a second time.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "input/rdnums.h"

namespace {

constexpr std::size_t HEADER = 4;
constexpr int MOST_WANTED = 64;
// The reader delivers at most this many values, even for NVALS = -32768.
constexpr int MOST_DELIVERED = std::numeric_limits<std::int16_t>::max();
constexpr std::uint32_t UNTOUCHED = 0x7FC0DEADu;

std::int16_t word(const std::uint8_t* bytes) {
  return static_cast<std::int16_t>(bytes[0] | bytes[1] << 8);
}

// Keeps NVALS and its sign, but brings a count above MOST_WANTED into
// 0..MOST_WANTED so that VALS stays small; -32768 stays as it is.
std::int16_t wanted(std::int16_t raw) {
  if (raw == std::numeric_limits<std::int16_t>::min()) return raw;
  const int n = std::abs(int{raw});
  if (n <= MOST_WANTED) return raw;
  const int reduced = n % (MOST_WANTED + 1);
  return static_cast<std::int16_t>(raw < 0 ? -reduced : reduced);
}

struct Call {
  std::int16_t nused = -1;
  std::int16_t ierr = -1;
  std::int16_t nvals = 0;
  std::unique_ptr<float[]> vals;
};

Call call(const char* text, std::int16_t nchar, std::int16_t nvals, int n) {
  Call c;
  c.nvals = nvals;
  c.vals = std::make_unique<float[]>(static_cast<std::size_t>(n));
  std::fill_n(c.vals.get(), n, std::bit_cast<float>(UNTOUCHED));
  talmo::input::RDNUMS(text, nchar, c.nused, c.vals.get(), c.nvals, c.ierr);
  return c;
}

void require(bool condition) {
  if (!condition) std::abort();
}

void check(const Call& c, std::int16_t nchar, std::int16_t nvals, int n) {
  require(c.ierr == 0 || c.ierr == 1);
  require(c.nused >= 0 && c.nused <= std::max<int>(nchar, 0));
  const bool at_once = nvals == 0 || nchar <= 0;
  if (at_once) {
    require(c.ierr == 1 && c.nused == 0 && (nvals >= 0 ? c.nvals == nvals : c.nvals == 0));
    for (int k = 0; k < n; ++k) require(std::bit_cast<std::uint32_t>(c.vals[k]) == UNTOUCHED);
    return;
  }
  if (nvals > 0) {
    require(c.nvals == nvals);
    for (int k = 0; k < n; ++k) require(!std::isnan(c.vals[k]));
    return;
  }
  require(c.nvals >= 0 && c.nvals <= std::min(n, MOST_DELIVERED));
  for (int k = 0; k < n; ++k) require(!std::isnan(c.vals[k]));
  for (int k = c.nvals; k < std::min(n, MOST_DELIVERED); ++k) {
    require(std::bit_cast<std::uint32_t>(c.vals[k]) == 0u);
  }
}

bool same(const Call& a, const Call& b, int n) {
  return a.nused == b.nused && a.ierr == b.ierr && a.nvals == b.nvals &&
         std::memcmp(a.vals.get(), b.vals.get(), static_cast<std::size_t>(n) * sizeof(float)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < HEADER) return 0;
  const std::int16_t nvals = wanted(word(data));
  const int n =
      nvals == std::numeric_limits<std::int16_t>::min() ? MOST_DELIVERED : std::abs(int{nvals});
  const std::size_t length =
      std::min<std::size_t>(size - HEADER, std::numeric_limits<std::int16_t>::max());
  const auto nchar =
      static_cast<std::int16_t>(static_cast<std::uint16_t>(word(data + 2)) % (length + 1));

  const auto text = std::make_unique<char[]>(static_cast<std::size_t>(nchar));
  std::memcpy(text.get(), data + HEADER, static_cast<std::size_t>(nchar));

  const Call first = call(text.get(), nchar, nvals, n);
  check(first, nchar, nvals, n);
  require(same(first, call(text.get(), nchar, nvals, n), n));
  return 0;
}
