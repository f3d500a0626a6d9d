// Any bytes as a number's text. A text that parses gives a rational in
// lowest terms, and that rational written out ("n" or "n/d") parses to
// itself again; rounding it to a double stays defined.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "talmo/exact.hpp"

namespace {

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_parse_rational: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<mpq_class> value = talmo::exact::parse_rational(text);
  if (!value) return 0;
  mpq_class canonical = *value;
  canonical.canonicalize();
  require(canonical.get_num() == value->get_num() && canonical.get_den() == value->get_den(),
          "not in lowest terms");
  const std::string written = value->get_str();
  const std::optional<mpq_class> again = talmo::exact::parse_rational(written);
  require(again.has_value(), "its own text does not parse");
  require(*again == *value, "its own text parses to another number");
  static_cast<void>(talmo::exact::to_double(*value));
  return 0;
}
