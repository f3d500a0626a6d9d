// The text format: for each request a line that names it, one line a weight
// (its number, then the weight at full precision, or under --exact all of
// them in the classic form (-3, 12, 17, 12, -3)/35), the sum, the length and
// the degree up to which the weights are exact; a blank line between requests.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "number.h"
#include "writer.h"

namespace talmo::cli {
namespace {

void pad_left(std::string& out, std::string_view text, std::size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out.append(text);
}

// (n1, n2, ..., nNP)/d
void append_classic(std::string& out, const exact::Weights& weights) {
  out.push_back('(');
  for (std::size_t i = 0; i < weights.numerators.size(); ++i) {
    if (i > 0) out.append(", ");
    append_whole(out, weights.numerators[i]);
  }
  out.append(")/");
  append_whole(out, weights.denominator);
}

class TextWriter : public Writer {
 public:
  using Writer::Writer;

  void answer(const Request& request, const Answer& answer) override {
    std::string& out = start(describe(request, settings_));
    if (settings_.fractions) {
      append_classic(out, *answer.exact);
      out.push_back('\n');
    } else {
      append_weights(out, answer.weights());
    }
    out.append("sum   ");
    if (settings_.fractions)
      append_fraction(out, answer.exact->sum);
    else
      append_double(out, answer.sum, settings_.digits);
    out.append("\nnorm  ");
    append_double(out, answer.norm, settings_.digits);
    if (settings_.fractions) {
      out.append(" (squared ");
      append_fraction(out, answer.exact->squared_norm);
      out.push_back(')');
    }
    out.push_back('\n');
    if (answer.exact) append_exact_degree(out, *answer.exact);
    finish();
  }

  void matrix(std::span<const Request> requests, std::span<const Answer> rows) override {
    const std::string window = describe(requests.front(), settings_, false);
    std::string& out =
        start(window + ": one row for each NI from 1 to " + std::to_string(rows.size()));
    if (settings_.fractions) {
      for (std::size_t k = 0; k < rows.size(); ++k) {
        pad_left(out, std::to_string(k + 1), std::to_string(rows.size()).size());
        out.append("  ");
        append_classic(out, *rows[k].exact);
        out.push_back('\n');
      }
    } else {
      append_columns(out, rows);
    }
    finish();
  }

 private:
  // The output, after a blank line when a request came before.
  std::string& start(const std::string& title) {
    std::string& out = out_.buffer();
    if (!first_) out.push_back('\n');
    first_ = false;
    out.append(title).push_back('\n');
    return out;
  }

  void finish() {
    if (out_.full()) out_.flush();
  }

  // One line a weight: its number, right-aligned, and the weight with a
  // blank in place of a minus sign, so that the digits line up.
  void append_weights(std::string& out, std::span<const double> weights) const {
    const std::size_t width = std::to_string(weights.size()).size();
    for (std::size_t i = 0; i < weights.size(); ++i) {
      pad_left(out, std::to_string(i + 1), width);
      out.append(std::signbit(weights[i]) ? "  " : "   ");
      append_double(out, weights[i], settings_.digits);
      out.push_back('\n');
    }
  }

  // A row of weights for each NI, in right-aligned columns.
  void append_columns(std::string& out, std::span<const Answer> rows) const {
    std::vector<std::vector<std::string>> cells;
    std::vector<std::size_t> widths;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      std::vector<std::string> row{std::to_string(k + 1)};
      for (const double w : rows[k].weights()) row.push_back(format_double(w, settings_.digits));
      widths.resize(std::max(widths.size(), row.size()));
      for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
      cells.push_back(std::move(row));
    }
    for (const std::vector<std::string>& row : cells) {
      for (std::size_t c = 0; c < row.size(); ++c) {
        if (c > 0) out.append("  ");
        pad_left(out, row[c], widths[c]);
      }
      out.push_back('\n');
    }
  }

  static void append_exact_degree(std::string& out, const exact::Weights& weights) {
    if (weights.exact_degree)
      out.append("exact to degree ").append(std::to_string(*weights.exact_degree));
    else
      out.append("exact for every polynomial");
    out.push_back('\n');
  }

  bool first_ = true;
};

}  // namespace

std::unique_ptr<Writer> make_text_writer(const Settings& settings, Output& out) {
  return std::make_unique<TextWriter>(settings, out);
}

}  // namespace talmo::cli
