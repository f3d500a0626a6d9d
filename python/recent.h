// The filters of the last few designs, kept so that a loop of calls on short
// series does not compute the same weights again.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>

#include "talmo/filter.hpp"

namespace talmo::python {

class RecentFilters {
 public:
  // The filter of this very design (every value the same, bit for bit), or null.
  std::shared_ptr<const filter::Filter> find(const filter::Design& design);

  // Keeps a filter, letting the least recent go beyond a few filters or a
  // few tens of MiB of weights.
  void keep(const filter::Design& design, std::shared_ptr<const filter::Filter> filter);

 private:
  struct Entry {
    filter::Design design;
    std::shared_ptr<const filter::Filter> filter;
    std::size_t weights;
  };

  std::mutex mutex_;
  std::list<Entry> entries_;  // the most recent first
  std::size_t weights_ = 0;
};

}  // namespace talmo::python
