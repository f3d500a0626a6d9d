// The line formats of the result report, exact to the character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace talmo::dialogue {

// The characters of one field, held in the value itself: formatting a
// report line takes nothing from the heap.
class Field {
 public:
  static constexpr std::size_t CAPACITY = 24;

  std::string_view view() const { return {text_, size_}; }
  operator std::string_view() const { return view(); }
  std::size_t size() const { return size_; }

  // Appends what fits; every format below fits by construction.
  Field& append(std::string_view text);
  Field& append(std::size_t count, char c);

  friend bool operator==(const Field& a, std::string_view b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const Field& field);

 private:
  char text_[CAPACITY];
  std::uint8_t size_ = 0;
};

// A whole number right-aligned in w columns (w at most Field::CAPACITY);
// w asterisks when it does not fit.
Field format_whole(long value, int w);
// A real in 11 columns with 5 decimals, no leading zero; 11 asterisks when
// it does not fit, and for infinity and NaN.
Field format_fixed(double value);
// A real in 12 columns: 5 significant digits for 0.1 <= |x| < 100000 (and
// zero) followed by four blanks, else 6 significant digits with an exponent;
// 12 asterisks for infinity and NaN, which have no form in the field.
Field format_general(double value);

// A row of the report's table: I in 2 columns, a blank, S(I) in the fixed format.
Field format_row(long I, double value);

}  // namespace talmo::dialogue
