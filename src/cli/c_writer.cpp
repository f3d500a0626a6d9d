// A C header: for each request an array of the whole-number numerators of
// its weights and their common divisor, of the narrowest of int16_t, int32_t
// and int64_t that holds them all, so that the result is
// (w[0]*y[0] + ... + w[NP-1]*y[NP-1]) / divisor in integer arithmetic.
//
// Names: talmo_np5_ni3_nd0_ns2 for NP 5, NI 3, ND 0, NS 2, with "m" for a
// minus sign and "_" for a fraction's bar (NI 21/2 is ni21_2, ND -1 is ndm1);
// talmo_np5_a1_b5_ns0 for the integral from 1 to 5; _h1_10 after the name
// for a spacing of 1/10; a matrix leaves NI out. A request whose numbers need
// more than 64 bits, or that repeats a name, is refused.
#include <set>
#include <string>

#include "c_range.h"
#include "number.h"
#include "status.h"
#include "writer.h"

namespace talmo::cli {
namespace {

// A value in a C name: -21/2 is m21_2.
std::string name_of(const mpq_class& value) {
  std::string name = format_fraction(abs(value));
  for (char& c : name)
    if (c == '/') c = '_';
  return sgn(value) < 0 ? "m" + name : name;
}

class CWriter : public Writer {
 public:
  using Writer::Writer;

  void begin() override {
    out_.write("/* Least-squares weights from talmo " TALMO_VERSION
               ": each array holds the numerators of\n"
               "   one request's weights over its divisor, so that the result is\n"
               "   (w[0]*y[0] + ... + w[NP-1]*y[NP-1]) / divisor. */\n"
               "#ifndef TALMO_WEIGHTS_H\n#define TALMO_WEIGHTS_H\n\n#include <stdint.h>\n");
  }

  void answer(const Request& request, const Answer& answer) override {
    const exact::Weights& weights = *answer.exact;
    Range range;
    for (const mpz_class& n : weights.numerators) range.add(n);
    range.add(weights.denominator);
    const std::string name = claim(name_for(request, true));

    std::string& out = out_.buffer();
    out.append("\n/* ").append(describe(request, settings_)).append(" */\n");
    out.append("static const ").append(range.type()).append(" ").append(name);
    out.append("[").append(std::to_string(request.np)).append("] = ");
    append_initializer(out, weights.numerators, "");
    out.append(";\nstatic const ")
        .append(range.type())
        .append(" ")
        .append(name)
        .append("_divisor = ");
    append_whole(out, weights.denominator);
    out.append(";\n");
    if (out_.full()) out_.flush();
  }

  void matrix(std::span<const Request> requests, std::span<const Answer> rows) override {
    Range range;
    for (const Answer& row : rows) {
      for (const mpz_class& n : row.exact->numerators) range.add(n);
      range.add(row.exact->denominator);
    }
    const std::string name = claim(name_for(requests.front(), false));
    const std::string np = std::to_string(rows.size());

    std::string& out = out_.buffer();
    out.append("\n/* ").append(describe(requests.front(), settings_, false));
    out.append(": row k for NI = k + 1 */\n");
    out.append("static const ").append(range.type()).append(" ").append(name);
    out.append("[").append(np).append("][").append(np).append("] = {\n");
    for (const Answer& row : rows) {
      out.append("    ");
      append_initializer(out, row.exact->numerators, "    ");
      out.append(",\n");
    }
    out.append("};\nstatic const ").append(range.type()).append(" ").append(name);
    out.append("_divisor[").append(np).append("] = {");
    for (std::size_t k = 0; k < rows.size(); ++k) {
      if (k > 0) out.append(", ");
      append_whole(out, rows[k].exact->denominator);
    }
    out.append("};\n");
    if (out_.full()) out_.flush();
  }

  void end() override { out_.write("\n#endif\n"); }

 private:
  std::string name_for(const Request& request, bool with_ni) const {
    std::string name = "talmo_np" + std::to_string(request.np);
    if (request.point) {
      if (with_ni) name += "_ni" + name_of(request.point->ni.value);
      name += "_nd" + name_of(request.point->nd);
    } else if (settings_.integral) {
      name += "_a" + name_of((*settings_.integral)[0].value) + "_b" +
              name_of((*settings_.integral)[1].value);
    }
    name += "_ns" + std::to_string(request.ns);
    if (settings_.spacing) name += "_h" + name_of(settings_.spacing->value);
    return name;
  }

  // The name, once: C has no room for the same name twice.
  std::string claim(std::string name) {
    if (!names_.insert(name).second)
      throw RequestError("the same request again: the header has " + name + " already");
    return name;
  }

  // {n1, n2, ...}, eight numbers a line when there are more.
  static void append_initializer(std::string& out, const std::vector<mpz_class>& numbers,
                                 std::string_view indent) {
    constexpr std::size_t A_LINE = 8;
    const bool wrapped = numbers.size() > A_LINE;
    out.push_back('{');
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      if (wrapped && i % A_LINE == 0)
        out.append(i > 0 ? ",\n" : "\n").append(indent).append("    ");
      else if (i > 0)
        out.append(", ");
      append_whole(out, numbers[i]);
    }
    if (wrapped) out.append("\n").append(indent);
    out.push_back('}');
  }

  std::set<std::string> names_;
};

}  // namespace

std::unique_ptr<Writer> make_c_writer(const Settings& settings, Output& out) {
  return std::make_unique<CWriter>(settings, out);
}

}  // namespace talmo::cli
