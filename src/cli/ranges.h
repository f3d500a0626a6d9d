// The lists of values that `table` takes for NP, NI, ND and NS: items
// separated by ",", each a number, a range A..B of whole numbers from A up
// to B, or "all", a range that depends on NP.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace talmo::cli {

class List {
 public:
  // Reads the list of the option named; throws UsageError for an empty
  // item, a range whose ends are not whole numbers or that runs downwards,
  // and for "all" when `all` is false.
  static List read(std::string_view option, std::string_view text, bool all);

  // Hands each value's text in turn to take, "all" standing for
  // first..last, while take returns true; false when one returned false.
  bool each(long first, long last, const std::function<bool(const std::string&)>& take) const;
  // The smallest value, "all" standing for first..; the ends of the ranges
  // and the single values must be checked before (see ends()).
  long lowest(long first) const;
  // The single values and the ends of the ranges, to check them before use.
  std::vector<std::string> ends() const;
  // One value alone: no range, no "all", no second item.
  bool single() const;

 private:
  struct Item {
    std::string text;  // a single value
    long low = 0;      // a range's ends
    long high = 0;
    bool range = false;
    bool all = false;
  };
  std::vector<Item> items_;
};

}  // namespace talmo::cli
