#include "input_messages.h"

#include "reader.h"

namespace talmo::filter {

std::string too_few_samples(std::size_t lines, std::size_t samples, int np) {
  const std::string least = np > 0 ? ", fewer than NP = " + std::to_string(np) : "";
  if (lines == 0) return "the input holds no samples" + least;
  return "line " + std::to_string(lines) + ": the input ends after " + count_of(samples, "sample") +
         least;
}

}  // namespace talmo::filter
