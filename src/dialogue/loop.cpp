/*
 * Drives the dialogue: opening texts once, then a cycle of prompt, read, check and report. One
 * buffer carries the typed line into check_request and then goes to report, which composes its own
 * lines there, so the check has to come first.
 */
#include "dialogue/loop.h"

#include "check.h"
#include "report.h"
#include "screen/writer.h"

namespace talmo::dialogue {

const std::string_view TEXTS[22] = {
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

// Texts 1 to 10 are banner and introduction, 11 to 20 help, 21 and 22 the prompt; adding or
// removing a text shifts the later numbers.
constexpr int BANNER_FIRST = 1, HELP_FIRST = 11, PROMPT_FIRST = 21, LAST = 22;

// Shows the texts FIRST up to the one before NEXT (numbered from 1).
void show_texts(int first, int next) {
  for (int n = first; n < next; ++n) screen::TXTOUT(TEXTS[n - 1]);
}

}  // namespace

// An all-blank text gives 0, the n > 0 test stopping before text[-1] is read. Inner blanks count:
// "5 3" and 77 blanks give 3.
std::int16_t LENTRM(const char* text, const std::int16_t& N) {
  std::int16_t n = N;
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return n;
}

int run(console::Console& console) {
  static char LINE[console::LINE_LENGTH];
  static const std::int16_t LINE_CHARS = console::LINE_LENGTH;

  screen::CLRSCR();
  show_texts(BANNER_FIRST, HELP_FIRST);
  bool with_help = true;
  for (;;) {
    if (with_help) show_texts(HELP_FIRST, PROMPT_FIRST);
    show_texts(PROMPT_FIRST, LAST + 1);

    const console::ReadStatus status = console.read_line(LINE);
    if (status == console::ReadStatus::OutputFailed || status == console::ReadStatus::Interrupted)
      return console.abandon();
    // The status is tested first, so LINE is examined only after a successful read.
    if (status != console::ReadStatus::Line || LENTRM(LINE, LINE_CHARS) == 0) break;

    const std::optional<Request> request = check_request(LINE);
    // A rejected line brings the help block back; after an accepted one only the prompt follows.
    with_help = !request;
    if (request) report(*request, LINE);
  }
  return console.stop(CLOSING);
}

}  // namespace talmo::dialogue
