/*
 * Keeps shared filters in a list ordered by last use, under one mutex. A hit in find moves its
 * entry to the front; keep adds at the front and drops from the back until both limits hold.
 * Callers share ownership, so a filter dropped here lives on while a call still uses it.
 */
#include "recent.h"

#include <bit>
#include <cstdint>
#include <utility>

#include "filter/weights_held.h"

namespace talmo::python {
namespace {

constexpr std::size_t MOST_FILTERS = 16;
constexpr std::size_t MOST_WEIGHTS = std::size_t{1} << 22;  // 32 MiB of doubles

// Bits, not ==: a NaN cval finds its own entry again, and 0.0 and -0.0 stay apart.
bool same(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// A field of Design that changes the filter must be compared here, or find returns the filter of
// another design.
bool same(const filter::Design& a, const filter::Design& b) {
  return a.np == b.np && a.degree == b.degree && a.nd == b.nd && same(a.spacing, b.spacing) &&
         same(a.position, b.position) && a.edges == b.edges && same(a.cval, b.cval) &&
         a.method == b.method;
}

}  // namespace

std::shared_ptr<const filter::Filter> RecentFilters::find(const filter::Design& design) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (auto e = entries_.begin(); e != entries_.end(); ++e) {
    if (same(e->design, design)) {
      // Relinks the node without copying the entry.
      entries_.splice(entries_.begin(), entries_, e);
      return entries_.front().filter;
    }
  }
  return nullptr;
}

void RecentFilters::keep(const filter::Design& design,
                         std::shared_ptr<const filter::Filter> filter) {
  const std::size_t weights = filter::weights_held(design);
  // Such a filter would push out every entry, itself included.
  if (weights > MOST_WEIGHTS) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_front({design, std::move(filter), weights});
  weights_ += weights;
  // Ends before the new entry at the front, which fits both limits alone.
  while (entries_.size() > MOST_FILTERS || weights_ > MOST_WEIGHTS) {
    weights_ -= entries_.back().weights;
    entries_.pop_back();
  }
}

}  // namespace talmo::python
