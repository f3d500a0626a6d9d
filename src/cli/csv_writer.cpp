// CSV: a header line, then one row a weight. NI is as typed; under
// --integral the interval's ends A and B (as typed) take the columns of NI
// and ND; the numerator and the denominator are empty under --faithful.
#include <string>

#include "number.h"
#include "writer.h"

namespace talmo::cli {
namespace {

class CsvWriter : public Writer {
 public:
  using Writer::Writer;

  // NI and ND, or under --integral the interval's ends A and B in their place.
  void begin() override {
    out_.write(settings_.integral ? "np,a,b,ns,i,weight,numerator,denominator\n"
                                  : "np,ni,nd,ns,i,weight,numerator,denominator\n");
  }

  void answer(const Request& request, const Answer& answer) override {
    std::string prefix = std::to_string(request.np) + ',';
    if (request.point)
      prefix += request.point->ni.text + ',' + std::to_string(request.point->nd);
    else
      prefix += (*settings_.integral)[0].text + ',' + (*settings_.integral)[1].text;
    prefix += ',' + std::to_string(request.ns) + ',';

    const std::span<const double> weights = answer.weights();
    std::string& out = out_.buffer();
    for (std::size_t i = 0; i < weights.size(); ++i) {
      out.append(prefix).append(std::to_string(i + 1)).push_back(',');
      append_double(out, weights[i], settings_.digits);
      out.push_back(',');
      if (answer.exact) {
        append_whole(out, answer.exact->numerators[i]);
        out.push_back(',');
        append_whole(out, answer.exact->denominator);
      } else {
        out.push_back(',');
      }
      out.push_back('\n');
    }
    if (out_.full()) out_.flush();
  }
};

}  // namespace

std::unique_ptr<Writer> make_csv_writer(const Settings& settings, Output& out) {
  return std::make_unique<CsvWriter>(settings, out);
}

}  // namespace talmo::cli
