/*
 * Writes an SVG drawing as text into one growing body, in the order of the calls, which is also
 * the order of painting. The shape methods turn their numbers into attributes and go through
 * element, which escapes the values and indents by the depth of open groups. The body is wrapped
 * in the svg tag at the end, so each group must be closed before the document is asked for.
 */
#include "svg.h"

#include <charconv>
#include <cmath>
#include <string>

namespace talmo::plot {

std::string Svg::number(double value) {
  // SVG has no notation for NaN or infinity.
  if (!std::isfinite(value)) value = 0;
  // The greatest double has 309 digits before the point; with a sign, the point and two decimals
  // that makes 313 characters.
  char text[400];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2).ptr;
  // Two decimals are present at this stage, so stripping zeros stops at the point at the latest:
  // "100.00" becomes "100." and then "100", not "1".
  std::string written(text, end);
  while (written.back() == '0') written.pop_back();
  if (written.back() == '.') written.pop_back();
  // A small negative such as -0.001 rounds to "-0.00" and is stripped to "-0".
  return written == "-0" ? "0" : written;
}

std::string Svg::escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // Bytes of a multi-byte UTF-8 character are 0x80 or more; compared as unsigned they are kept
      // even where char is signed.
      default:
        // XML allows no control characters but tab and the line ends.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
    }
  }
  return out;
}

// Two spaces a level. The depth must not go below zero, since it is converted to an unsigned
// count.
void Svg::indent() { body_.append(2 * static_cast<std::size_t>(depth_), ' '); }

void Svg::style(std::string_view css) {
  indent();
  body_ += "<style>";
  body_ += escaped(css);
  body_ += "</style>\n";
}

void Svg::append_attributes(std::initializer_list<Attribute> attributes) {
  for (const Attribute& a : attributes) {
    // Lets a caller pass an empty id to mean none, as polyline does for a curve without one. Names
    // are written as they are, so they must be valid XML names.
    if (a.value.empty()) continue;
    body_ += ' ';
    body_ += a.name;
    body_ += "=\"";
    body_ += escaped(a.value);
    body_ += '"';
  }
}

void Svg::open_group(std::initializer_list<Attribute> attributes) {
  indent();
  body_ += "<g";
  append_attributes(attributes);
  body_ += ">\n";
  ++depth_;
}

void Svg::close_group() {
  // The depth drops first, so the closing tag lines up with its opening one.
  --depth_;
  indent();
  body_ += "</g>\n";
}

void Svg::element(std::string_view tag, std::initializer_list<Attribute> attributes, std::string_view text) {
  indent();
  body_ += '<';
  body_ += tag;
  append_attributes(attributes);
  if (text.empty()) {
    body_ += "/>\n";
    return;
  }
  body_ += '>';
  body_ += escaped(text);
  body_ += "</";
  body_ += tag;
  body_ += ">\n";
}

void Svg::rect(double x, double y, double width, double height, std::string_view cls) {
  element("rect", {{"class", std::string(cls)}, {"x", number(x)}, {"y", number(y)},
                   {"width", number(width)}, {"height", number(height)}});
}

void Svg::line(double x1, double y1, double x2, double y2, std::string_view cls) {
  element("line", {{"class", std::string(cls)}, {"x1", number(x1)}, {"y1", number(y1)},
                   {"x2", number(x2)}, {"y2", number(y2)}});
}

namespace {

// Points (1, 2.5) and (3, 4) give "1,2.5 3,4". No points give an empty text, and the attribute is
// then left out.
std::string point_list(const std::vector<Point>& points) {
  std::string list;
  for (const Point& p : points) {
    if (!list.empty()) list += ' ';
    list += Svg::number(p.x) + "," + Svg::number(p.y);
  }
  return list;
}

}  // namespace

void Svg::polyline(const std::vector<Point>& points, std::string_view cls, std::string_view id) {
  element("polyline", {{"class", std::string(cls)}, {"id", std::string(id)}, {"points", point_list(points)}});
}

void Svg::polygon(const std::vector<Point>& points, std::string_view cls) {
  element("polygon", {{"class", std::string(cls)}, {"points", point_list(points)}});
}

void Svg::circle(double cx, double cy, double r, std::string_view cls) {
  element("circle", {{"class", std::string(cls)}, {"cx", number(cx)}, {"cy", number(cy)}, {"r", number(r)}});
}

void Svg::text(double x, double y, std::string_view text, std::string_view cls) {
  element("text", {{"class", std::string(cls)}, {"x", number(x)}, {"y", number(y)}}, text);
}

// Leaves the body as it is, so it may be called again with another size.
std::string Svg::document(double width, double height) const {
  const std::string w = number(width);
  const std::string h = number(height);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h + "\">\n" + body_ + "</svg>\n";
}

}  // namespace talmo::plot
