// A standalone SVG document, built element by element. Numbers are written
// in fixed notation with at most two decimals, independent of the locale,
// and text is escaped: the same drawing always gives the same bytes.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "chart.h"

namespace talmo::plot {

class Svg {
 public:
  struct Attribute {
    std::string_view name;
    std::string value;
  };

  // A number as written in the document: "12.5", "-0.25", "3"; never "-0".
  static std::string number(double value);
  // Text with &, <, >, " and ' escaped and control characters dropped.
  static std::string escaped(std::string_view text);

  void style(std::string_view css);
  void open_group(std::initializer_list<Attribute> attributes);
  void close_group();
  // An element with these attributes (values escaped here, empty ones left
  // out); empty text makes it self-closing.
  void element(std::string_view tag, std::initializer_list<Attribute> attributes, std::string_view text = {});

  void rect(double x, double y, double width, double height, std::string_view cls);
  void line(double x1, double y1, double x2, double y2, std::string_view cls);
  void polyline(const std::vector<Point>& points, std::string_view cls, std::string_view id);
  void polygon(const std::vector<Point>& points, std::string_view cls);
  void circle(double cx, double cy, double r, std::string_view cls);
  void text(double x, double y, std::string_view text, std::string_view cls);

  // The whole document of this size, from the XML declaration to the closing tag.
  std::string document(double width, double height) const;

 private:
  void indent();
  void append_attributes(std::initializer_list<Attribute> attributes);

  int depth_ = 1;
  std::string body_;
};

}  // namespace talmo::plot
