// JSON: one object a request, each on its own line, with the keys np, ni (a
// string, as typed), nd, ns, degree, weights, numerators and denominator
// (strings of whole numbers), sum, norm, exact_degree ("all" for every
// polynomial) and error, a failed request's line of standard input, then
// integral and leading_error. What a request lacks is null: NI and ND for an
// integral over --integral's interval, the exact forms (exact_degree among
// them) under --faithful, every result for a request that failed.
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "number.h"
#include "writer.h"

namespace talmo::cli {
namespace {

void append_string(std::string& out, std::string_view text) {
  out.push_back('"');
  for (const char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    if (static_cast<unsigned char>(c) < 0x20) {
      char escape[7];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out.append(escape);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

// exact_degree of weights exact for every polynomial.
constexpr std::string_view EXACT_FOR_EVERY_POLYNOMIAL = "\"all\"";

class JsonWriter : public Writer {
 public:
  using Writer::Writer;

  void answer(const Request& request, const Answer& answer) override {
    std::string& out = out_.buffer();
    append_request(out, &request);
    out.append(",\"weights\":[");
    const std::span<const double> weights = answer.weights();
    for (std::size_t i = 0; i < weights.size(); ++i) {
      if (i > 0) out.push_back(',');
      append_number(out, weights[i]);
    }
    out.push_back(']');
    const exact::Weights* exact = answer.exact ? &*answer.exact : nullptr;
    out.append(",\"numerators\":");
    if (exact) {
      out.push_back('[');
      for (std::size_t i = 0; i < exact->numerators.size(); ++i) {
        if (i > 0) out.push_back(',');
        append_whole_string(out, exact->numerators[i]);
      }
      out.push_back(']');
    } else {
      out.append("null");
    }
    out.append(",\"denominator\":");
    if (exact)
      append_whole_string(out, exact->denominator);
    else
      out.append("null");
    out.append(",\"sum\":");
    append_number(out, answer.sum);
    out.append(",\"norm\":");
    append_number(out, answer.norm);
    out.append(",\"exact_degree\":");
    if (!exact)
      out.append("null");  // not computed: the dialogue's doubles have no exact form
    else if (exact->exact_degree)
      out.append(std::to_string(*exact->exact_degree));
    else
      out.append(EXACT_FOR_EVERY_POLYNOMIAL);
    out.append(",\"error\":null");
    append_extras(out);
    out.append(",\"leading_error\":");
    if (exact && exact->exact_degree) {
      out.push_back('"');
      append_fraction(out, exact->leading_error);
      out.push_back('"');
    } else {
      out.append("null");
    }
    out.append("}\n");
    if (out_.full()) out_.flush();
  }

  void failure(const Request* request, std::string_view why, std::optional<long> line) override {
    std::string& out = out_.buffer();
    append_request(out, request);
    out.append(
        ",\"weights\":null,\"numerators\":null,\"denominator\":null,\"sum\":null,\"norm\":null,"
        "\"exact_degree\":null,\"error\":");
    append_string(out, why);
    out.append(",\"line\":").append(line ? std::to_string(*line) : "null");
    append_extras(out);
    out.append(",\"leading_error\":null}\n");
  }

 private:
  // {"np":..,"ni":..,"nd":..,"ns":..,"degree":.. with nulls for what is unknown.
  static void append_request(std::string& out, const Request* request) {
    const Point* point = request && request->point ? &*request->point : nullptr;
    out.append("{\"np\":").append(request ? std::to_string(request->np) : "null");
    out.append(",\"ni\":");
    if (point)
      append_string(out, point->ni.text);
    else
      out.append("null");
    out.append(",\"nd\":").append(point ? std::to_string(point->nd) : "null");
    out.append(",\"ns\":").append(request ? std::to_string(request->ns) : "null");
    out.append(",\"degree\":").append(request ? std::to_string(request->degree()) : "null");
  }

  void append_extras(std::string& out) const {
    out.append(",\"integral\":");
    if (settings_.integral) {
      out.push_back('[');
      append_string(out, (*settings_.integral)[0].text);
      out.push_back(',');
      append_string(out, (*settings_.integral)[1].text);
      out.push_back(']');
    } else {
      out.append("null");
    }
  }

  // A double as a JSON number; JSON has none for an infinity or NaN.
  void append_number(std::string& out, double x) const {
    if (std::isfinite(x))
      append_double(out, x, settings_.digits);
    else
      out.append("null");
  }

  static void append_whole_string(std::string& out, const mpz_class& z) {
    out.push_back('"');
    append_whole(out, z);
    out.push_back('"');
  }
};

}  // namespace

std::unique_ptr<Writer> make_json_writer(const Settings& settings, Output& out) {
  return std::make_unique<JsonWriter>(settings, out);
}

}  // namespace talmo::cli
