/*
 * Reads lists such as "5..7,9" or "all" and walks through their values. List::read keeps each item
 * as a single value, a range or "all", without expanding it, so a wide range costs no memory. The
 * bounds of "all" are supplied by the caller of each and lowest.
 */
#include "ranges.h"

#include <gmpxx.h>

#include <algorithm>
#include <limits>
#include <string>

#include "number.h"
#include "status.h"

namespace talmo::cli {
namespace {

// A range's end: a whole number that fits a long.
long range_end(std::string_view option, std::string_view item, std::string_view end) {
  const std::optional<mpq_class> value = parse_number(option, end);
  if (!value || value->get_den() != 1)
    throw UsageError(std::string(option) + ": a range A..B runs over whole numbers, not " +
                     shown(item));
  // get_si would silently drop the high bits of a larger number.
  if (!value->get_num().fits_slong_p())
    throw UsageError(std::string(option) + ": the end " + shown(end) + " of " + shown(item) +
                     " is too large");
  return value->get_num().get_si();
}

}  // namespace

Typed whole_typed(long n) { return {std::to_string(n), n}; }

// Takes the numerator alone, so the value must be whole and fit a long.
long whole_of(const Typed& value) { return value.value.get_num().get_si(); }

List List::read(std::string_view option, std::string_view text, bool all, const Reader& read) {
  List list;
  std::size_t start = 0;
  for (;;) {
    // Without a further comma the item runs to the end of the text. A trailing comma therefore
    // leaves an empty last item, which is refused, as is an empty text.
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view item = text.substr(start, comma - start);
    Item& it = list.items_.emplace_back();
    if (item.empty()) {
      throw UsageError(std::string(option) + ": an empty item in " + shown(text));
    } else if (item == "all") {
      if (!all)
        throw UsageError(std::string(option) + " takes no \"all\": list the values, such as 5..25");
      it.all = true;
    } else if (const std::size_t dots = item.find(".."); dots != std::string_view::npos) {
      it.range = true;
      it.low = range_end(option, item, item.substr(0, dots));
      it.high = range_end(option, item, item.substr(dots + 2));
      if (it.low > it.high)
        throw UsageError(std::string(option) + ": the range " + shown(item) + " runs downwards");
      // Called only for the reader's checks; the results are dropped. Values between the ends are
      // not checked here.
      read(std::to_string(it.low));
      read(std::to_string(it.high));
    } else {
      it.value = read(item);
    }
    if (comma == text.size()) return list;
    start = comma + 1;
  }
}

// Visits the values in the order typed, duplicates included, and stops as soon as take returns
// false.
bool List::each(long first, long last, const std::function<bool(const Typed&)>& take) const {
  for (const Item& item : items_) {
    if (!item.range && !item.all) {
      if (!take(item.value)) return false;
      continue;
    }
    const long low = item.all ? first : item.low;
    const long high = item.all ? last : item.high;
    for (long v = low; v <= high; ++v) {
      if (!take(whole_typed(v))) return false;
      if (v == high) break;  // high may be the largest long
    }
  }
  return true;
}

// Looks at range starts only, since read guarantees low <= high.
long List::lowest(long first) const {
  long lowest = std::numeric_limits<long>::max();
  for (const Item& item : items_) {
    const long low = item.all ? first : item.range ? item.low : whole_of(item.value);
    lowest = std::min(lowest, low);
  }
  return lowest;
}

}  // namespace talmo::cli
