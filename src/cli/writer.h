// One writer a format: text, CSV, JSON or a C header. Each is handed every
// answer in turn and appends it to the output.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "answer.h"
#include "options.h"
#include "output.h"
#include "request.h"

namespace talmo::cli {

class Writer {
 public:
  Writer(const Settings& settings, Output& out) : settings_(settings), out_(out) {}
  virtual ~Writer() = default;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  virtual void begin() {}
  // Throws RequestError, having written nothing, for an answer this format cannot hold.
  virtual void answer(const Request& request, const Answer& answer) = 0;
  // A request without an answer, for the formats that keep one record a
  // request; `request` is null when its values could not be read, `line`
  // the line of standard input it came from.
  virtual void failure(const Request* /*request*/, std::string_view /*why*/,
                       std::optional<long> /*line*/) {}
  // The weights of one window at every NI = 1..NP: rows[k] answers requests[k],
  // NI = k + 1. By default, one answer after the other.
  virtual void matrix(std::span<const Request> requests, std::span<const Answer> rows);
  virtual void end() {}

 protected:
  const Settings& settings_;
  Output& out_;
};

std::unique_ptr<Writer> make_writer(const Settings& settings, Output& out);

std::unique_ptr<Writer> make_text_writer(const Settings& settings, Output& out);
std::unique_ptr<Writer> make_csv_writer(const Settings& settings, Output& out);
std::unique_ptr<Writer> make_json_writer(const Settings& settings, Output& out);
std::unique_ptr<Writer> make_c_writer(const Settings& settings, Output& out);

}  // namespace talmo::cli
