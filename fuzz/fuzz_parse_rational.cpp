// Any bytes as a number's text. A text that parses gives a rational in
// lowest terms, and that rational written out ("n" or "n/d") parses to
// itself again. A decimal is one that strtod reads whole, and rounded to a
// double it is the very double that strtod gives, zeros and infinities too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "talmo/exact.hpp"
#include "checks.h"

namespace {

using talmo::fuzz::require;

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
  const double rounded = talmo::exact::to_double(*value);
  if (text.find('/') != std::string_view::npos) return 0;
  const std::string decimal(text);
  char* end = nullptr;
  const double read = std::strtod(decimal.c_str(), &end);
  require(end == decimal.c_str() + decimal.size(), "a decimal that strtod does not read whole");
  if (rounded != read) {
    std::fprintf(stderr, "fuzz_parse_rational: %a rounded, %a from strtod\n", rounded, read);
    std::abort();
  }
  return 0;
}
