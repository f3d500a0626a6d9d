#include "input/rdnums.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "arithmetic/extended.h"

namespace talmo::input {
namespace {

// Every step below is done in the extended format and rounded to 32 bits
// only where it is stored.
using Flag = std::uint8_t;  // 0 = off

// The digits 0 to 9 as reals, and 10.0, the factor of every step.
constexpr float DIGTAB[11] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};
constexpr float TEN = DIGTAB[10];

// The largest count of values one call delivers; NVALS = -32768 asks for one more.
constexpr int MOST_VALUES = std::numeric_limits<std::int16_t>::max();

// The working state of one call, which sets every member before it reads it.
struct Work {
  float DIGVAL;
  Flag POINT;
  Flag SIGN;
  Flag ESIGN;
  Flag MINUS;
  Flag EMINUS;
  Flag ELET;
  Flag EDIG;
  Flag REPEAT;
  Flag SEP;
  std::int8_t RCOUNT;
  std::int8_t IPART;
  std::uint8_t DIGIT;
  std::int8_t NDIG;
  std::int8_t EXPO;
  Flag NEGN;
  std::int16_t NDONE;
  std::int16_t NPOS;
  std::int16_t ISTAT;
  float WEIGHT;
  float VALUE;
};

// What a character does to the field under way.
enum class Step : std::uint8_t { Take, End, Fail };
// How a scanned field came to its end.
enum class End : std::uint8_t { AtComma, AtChar, AtText, Failed };
// What follows a finished field.
enum class Next : std::uint8_t { Field, Return, Fail };

// Rounds an extended result to the nearest 32-bit real, ties to even. A
// magnitude that rounds to 2^128 or beyond becomes an infinity of its sign.
float round32(long double x) {
  constexpr long double TOO_LARGE = 0x1.ffffffp127L;  // FLT_MAX plus half its last place
  constexpr float INF = std::numeric_limits<float>::infinity();
  if (x >= TOO_LARGE) return INF;
  if (x <= -TOO_LARGE) return -INF;
  return static_cast<float>(x);
}

bool is_separator(unsigned char c) { return c == ',' || c == ':' || c == '=' || c == '#'; }
bool is_exponent_letter(unsigned char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// One call's scan of its text, the functions below working on its state.
class Scan {
  Work W{};

  void start_field() {
    W.POINT = W.SIGN = W.ESIGN = W.MINUS = W.EMINUS = W.ELET = W.EDIG = 0;
    W.IPART = W.NDIG = W.EXPO = 0;
    W.VALUE = DIGTAB[0];
    W.WEIGHT = DIGTAB[1];
  }

  // Blanks, one sign and one separator, before the first mantissa digit.
  std::optional<Step> before_mantissa(unsigned char c) {
    if (c == ' ') return Step::Take;
    if (c == '-' || c == '+') {
      if (W.SIGN) return Step::End;
      W.SIGN = 1;
      W.MINUS = c == '-';
      return Step::Take;
    }
    if (!W.SEP) {
      if (c == ',' && W.NDONE == 1) return Step::End;
      if (is_separator(c)) {
        W.SEP = 1;
        return Step::Take;
      }
    }
    return std::nullopt;
  }

  Step exponent_digit() {
    const int expo = W.EXPO * 10 + W.DIGIT;
    if (W.EXPO > 3 || expo > 38) return Step::Fail;
    W.EXPO = static_cast<std::int8_t>(expo);
    W.EDIG = 1;
    return Step::Take;
  }

  Step mantissa_digit() {
    // Only "none" or "some" matters; held at 127 so that a long field stays positive.
    if (W.NDIG < std::numeric_limits<std::int8_t>::max()) ++W.NDIG;
    if (!W.POINT) {
      W.VALUE = round32(static_cast<long double>(W.VALUE) * TEN + W.DIGVAL);
      if (W.IPART <= 10) W.IPART = static_cast<std::int8_t>(W.IPART * 10 + W.DIGIT);
    } else {
      // The product takes q with its full significand, not the rounded WEIGHT.
      const long double q = static_cast<long double>(W.WEIGHT) / TEN;
      W.WEIGHT = round32(q);
      W.VALUE = round32(W.VALUE + q * W.DIGVAL);
    }
    return Step::Take;
  }

  Step digit(unsigned char c) {
    W.DIGIT = static_cast<std::uint8_t>(c - '0');
    W.DIGVAL = DIGTAB[W.DIGIT];
    return W.ELET ? exponent_digit() : mantissa_digit();
  }

  // "r*v": the field starts again, same element, with v still to come.
  Step repetition(int n) {
    if (n == 1 || W.REPEAT) return Step::End;
    if (W.IPART < 1 || W.MINUS) return Step::Fail;
    W.REPEAT = 1;
    W.RCOUNT = W.IPART;
    start_field();
    return Step::Take;
  }

  Step exponent_sign(unsigned char c) {
    if (W.ESIGN || W.EDIG || !W.ELET) return Step::End;
    W.ESIGN = 1;
    W.EMINUS = c == '-';
    return Step::Take;
  }

  Step in_value(unsigned char c, int n) {
    if (c == '.') {
      if (W.POINT) return Step::End;
      W.POINT = 1;
      return Step::Take;
    }
    if (is_exponent_letter(c)) {
      if (W.ELET) return Step::End;
      W.ELET = 1;
      return Step::Take;
    }
    if (c == '-' || c == '+') return exponent_sign(c);
    if (c == '*') return repetition(n);
    if (is_digit(c)) return digit(c);
    return Step::End;
  }

  Step apply_rules(unsigned char c, int n) {
    if (W.NDIG == 0) {
      if (const auto step = before_mantissa(c)) return *step;
    }
    return in_value(c, n);
  }

  End scan_field(const char* TEXT, std::int16_t NCHAR, int n) {
    for (;;) {
      // The end of the text is no character: NPOS stays at NCHAR.
      if (W.NPOS >= NCHAR) return End::AtText;
      ++W.NPOS;
      const auto c = static_cast<unsigned char>(TEXT[W.NPOS - 1]);
      switch (apply_rules(c, n)) {
        case Step::Take:
          break;
        case Step::Fail:
          return End::Failed;
        case Step::End:
          --W.NPOS;
          return c == ',' ? End::AtComma : End::AtChar;
      }
    }
  }

  void apply_exponent() {
    if (!W.ELET || W.EXPO == 0) return;
    // The extended exponent range holds every intermediate result.
    long double x = W.VALUE;
    for (int i = 0; i < W.EXPO; ++i) x = W.EMINUS ? x / TEN : x * TEN;
    W.VALUE = round32(x);
  }

  void repetition_step() {
    if (!W.REPEAT) return;
    if (W.RCOUNT > 1) {
      --W.RCOUNT;
    } else {
      W.REPEAT = 0;
    }
  }

  Next finish_field(End how, float* VALS, int k) {
    apply_exponent();
    if (W.NDIG > 0) {
      if (W.MINUS) W.VALUE = -W.VALUE;
      VALS[k - 1] = W.VALUE;
      repetition_step();
      return Next::Field;
    }
    if (how == End::AtComma) return Next::Field;  // an empty value
    if (k == 1 || how != End::AtText) return Next::Fail;
    W.NDONE = static_cast<std::int16_t>(k - 1);  // a field without a value does not count
    return Next::Return;
  }

  void fail_field(int k) {
    W.NDONE = static_cast<std::int16_t>(k - 1);
    W.ISTAT = 1;
  }

  void read_list(const char* TEXT, std::int16_t NCHAR, float* VALS, int n) {
    for (;;) {
      const int k = ++W.NDONE;
      W.SEP = 0;
      if (W.REPEAT) {
        VALS[k - 1] = W.VALUE;
        repetition_step();
      } else {
        start_field();
        const End how = scan_field(TEXT, NCHAR, n);
        if (how == End::Failed) return fail_field(k);
        const Next next = finish_field(how, VALS, k);
        if (next == Next::Fail) return fail_field(k);
        if (next == Next::Return) return;
      }
      if (W.NDONE == n) return;
    }
  }

  // The count n of values wanted, or 0 when the call fails at once.
  int values_wanted(std::int16_t NVALS, std::int16_t NCHAR) {
    if (NVALS == 0) return 0;
    W.NEGN = NVALS < 0;
    if (NCHAR <= 0) return 0;
    return NVALS > 0 ? NVALS : std::min(-int{NVALS}, MOST_VALUES);
  }

 public:
  void run(const char* TEXT, std::int16_t NCHAR, std::int16_t& NUSED, float* VALS,
           std::int16_t& NVALS, std::int16_t& IERR) {
    W.ISTAT = 0;
    W.NPOS = 0;
    W.NEGN = 0;
    W.NDONE = 0;
    const int n = values_wanted(NVALS, NCHAR);
    if (n == 0) {
      W.ISTAT = 1;  // VALS stays untouched
    } else {
      std::fill(VALS, VALS + n, DIGTAB[0]);
      W.REPEAT = 0;
      read_list(TEXT, NCHAR, VALS, n);
    }
    IERR = W.ISTAT;
    NUSED = W.NPOS;
    if (W.NEGN) NVALS = W.NDONE;
  }
};

}  // namespace

void RDNUMS(const char* TEXT, const std::int16_t& NCHAR, std::int16_t& NUSED, float* VALS,
            std::int16_t& NVALS, std::int16_t& IERR) {
  Scan().run(TEXT, NCHAR, NUSED, VALS, NVALS, IERR);
}

}  // namespace talmo::input
