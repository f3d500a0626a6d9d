/*
 * Holds the session's fixed texts and the loop that prompts, reads a line, checks it and reports
 * on it. One buffer, LINE, passes through read_line, check_request and report in turn.
 * check_request takes it as an array of exactly 80 characters, so console::LINE_LENGTH has to stay
 * 80. A rejected request only brings the help back; the loop ends on a blank line or on a read
 * that gives no line.
 */
#include "dialogue/dialogue.h"

#include "check.h"
#include "report.h"

namespace talmo::dialogue {

// constexpr, so that it is in place before any dynamic initialisation reads it.
constexpr std::string_view TEXTS[22] = {
    // banner
    "*********************************  TALMO/V1.2  *********************************<",
    "TALMO: least-squares weights to smooth, interpolate, differentiate or integrate<",
    " Its weights come from the Lagrange basis and the discrete Gram polynomials, and<",
    " work for two to twenty points.<",
    // introduction
    "<",
    "This program determines coefficients which can be used to smoothen, interpolate,<",
    "extrapolate, or differentiate using a set of equally-spaced points.<",
    "<",
    "One  important use of these coefficients is data reduction - you can use them to<",
    "integrate or differntiate, extrapolate, and smoothen all in one step.<",
    // help block
    "<",
    "NP number of equally-spaced points (2-20)<",
    "NI point where you want to evaluate<",
    "   (interpolations will be inside the range 1-NP)<",
    "   (extrapolations will be outside the range 1-NP)<",
    "ND order of differentiation or integration<",
    "   (ND=-1 for integration)<",
    "   (ND=0 for neither)<",
    "   (ND=1,2,3... for differentiation)<",
    "NS degree of smoothening desired (0,1,2...)<",
    // prompt block
    "<",
    "enter NP,NI,ND,NS _",
};

namespace {

void show(screen::Writer& screen, std::span<const std::string_view> texts) {
  for (const std::string_view text : texts) screen.TXTOUT(text);
}

}  // namespace

// Steps back from the end, so blanks between characters still count: "5, 2  " with N = 6 gives 4.
// Testing n > 0 first keeps an all-blank text from being read before its start.
std::int16_t LENTRM(const char* text, const std::int16_t& N) {
  std::int16_t n = N;
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return n;
}

int run(console::Console& console, screen::Writer& screen) {
  FaithfulEngine faithful;
  return run(console, screen, faithful);
}

int run(console::Console& console, screen::Writer& screen, Engine& engine) {
  // The typed line, and in turn each message and report line composed in it;
  // each read fills it whole, so nothing of one request outlives it.
  char LINE[console::LINE_LENGTH] = {};
  constexpr std::int16_t LINE_CHARS = console::LINE_LENGTH;

  screen.CLRSCR();
  show(screen, OPENING);
  bool with_help = true;
  for (;;) {
    if (with_help) show(screen, HELP);
    show(screen, PROMPT);

    const console::ReadStatus status = console.read_line(LINE);
    // These two leave through abandon, so CLOSING is not passed on.
    if (status == console::ReadStatus::OutputFailed || status == console::ReadStatus::Interrupted)
      return console.abandon();
    // The status is tested first, so LINE is judged blank only after a successful read.
    if (status != console::ReadStatus::Line || LENTRM(LINE, LINE_CHARS) == 0) break;

    const std::optional<Request> request = check_request(LINE, screen);
    // NP = 1, for example, is rejected, and the next round shows texts 11 to 22; after an accepted
    // request only 21 and 22 appear.
    with_help = !request;
    // The request holds its own numbers, so report can overwrite LINE.
    if (request) report(*request, engine, LINE, screen);
  }
  return console.stop(CLOSING);
}

}  // namespace talmo::dialogue
