/*
 * Builds message texts as plain strings and prints nothing; the caller adds any file name and
 * writes them.
 */
#include "input_messages.h"

#include "reader.h"

namespace talmo::filter {

std::string too_few_samples(std::size_t lines, std::size_t samples, int np) {
  // Starts with its own comma, so it can end either sentence below.
  const std::string least = np > 0 ? ", fewer than NP = " + std::to_string(np) : "";
  if (lines == 0) return "the input holds no samples" + least;
  return "line " + std::to_string(lines) + ": the input ends after " + count_of(samples, "sample") +
         least;
}

std::string as_more(std::size_t count) {
  // The count includes the output already named: 8 gives "7 more", 1 nothing.
  if (count <= 1) return {};
  return count == 2 ? ", as is 1 more" : ", as are " + std::to_string(count - 1) + " more";
}

std::string beyond_range(std::size_t line, std::size_t column, std::size_t count) {
  return at(line, column) + "the output, from finite samples, is beyond the range of the doubles" +
         as_more(count);
}

}  // namespace talmo::filter
