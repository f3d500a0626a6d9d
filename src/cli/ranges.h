// The lists of values that `table` takes for NP, NI, ND and NS: items
// separated by ",", each a number, a range A..B of whole numbers from A up
// to B, or "all", a range that depends on NP. Each value is read and checked
// once, when the list is.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "request.h"

namespace talmo::cli {

class List {
 public:
  // Reads a single value, or a range's end, and checks it; throws UsageError.
  using Reader = std::function<Typed(std::string_view)>;

  // Reads the list of the option named, each single value and both ends of
  // each range by `read`; throws UsageError for an empty item, a range whose
  // ends are not whole numbers or that runs downwards, and for "all" when
  // `all` is false.
  static List read(std::string_view option, std::string_view text, bool all, const Reader& read);

  // Hands each value in turn to take, "all" standing for first..last, while
  // take returns true; false when one returned false.
  bool each(long first, long last, const std::function<bool(const Typed&)>& take) const;
  // The smallest value of a list of whole numbers, "all" standing for first..
  long lowest(long first) const;

 private:
  struct Item {
    Typed value;   // a single value
    long low = 0;  // a range's ends
    long high = 0;
    bool range = false;
    bool all = false;
  };
  std::vector<Item> items_;
};

// A whole number as a list gives it.
Typed whole_typed(long n);
long whole_of(const Typed& value);

}  // namespace talmo::cli
