// Pictures of what a set of weights does: the weights against i and the
// magnitude of their frequency response beside the ideal one, with their
// figures, drawn for a terminal in braille or ASCII cells, or as SVG.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "talmo/exact.hpp"

namespace talmo::plot {

// A window of the request's kind drawn beside it on the response plot.
struct Comparison {
  int np = 0;
  int degree = 0;
};

struct Window {
  exact::Request request;
  exact::Weights weights;
};

// The request's window first, then the compared ones.
struct Picture {
  std::vector<Window> windows;
  // The title, which the caller writes: the request as its user wrote it (NI
  // as typed), in the words the command line names every request with.
  std::string title;
};

struct Made {
  std::optional<Picture> picture;
  std::string error;  // a sentence for the user; empty when the picture is made
};

// The request's own window and each compared one, with their exact weights.
Made make_picture(const exact::Request& request, std::span<const Comparison> compared, exact::Tables& tables);

// The request for a compared window: the same ND and spacing, and the same
// place in the window. A point from sample 1 to NP keeps its share of the
// way along (the centre stays the centre, an end that end); a point beyond
// an end keeps its distance from that end. An interval moves both its ends
// so.
exact::Request compared_request(const exact::Request& request, const Comparison& comparison);

struct TextOptions {
  int columns = 80;     // the picture takes these columns and rows - 1 lines,
  int rows = 24;        // leaving a line for the shell's prompt (at least 60 × 20)
  bool braille = true;  // else ASCII only
  bool colour = false;  // ANSI colours for the windows
};

// The picture as lines of text, each ending in a line feed.
std::string terminal_text(const Picture& picture, const TextOptions& options);

// The picture as a standalone SVG document.
std::string svg_document(const Picture& picture);

// What a picture for the terminal on fd may use: its size when fd is a
// terminal (else 80 × 24), braille when the locale's character set is UTF-8,
// colours when fd is a terminal whose TERM is not "dumb" and NO_COLOR is not
// set.
TextOptions terminal_options(int fd);

}  // namespace talmo::plot
