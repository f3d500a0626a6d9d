/*
 * Picks the writer for the chosen format, and writes a matrix answer by answer for the formats
 * without a layout of their own.
 */
#include "writer.h"

namespace talmo::cli {

// Needs a request for each row, as both are indexed by k.
void Writer::matrix(std::span<const Request> requests, std::span<const Answer> rows) {
  for (std::size_t k = 0; k < rows.size(); ++k) answer(requests[k], rows[k]);
}

std::unique_ptr<Writer> make_writer(const Settings& settings, Output& out) {
  switch (settings.format) {
    case Format::CSV:
      return make_csv_writer(settings, out);
    case Format::JSON:
      return make_json_writer(settings, out);
    case Format::C:
      return make_c_writer(settings, out);
    case Format::TEXT:
      break;
  }
  return make_text_writer(settings, out);
}

}  // namespace talmo::cli
