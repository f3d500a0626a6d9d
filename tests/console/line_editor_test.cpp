// The line editor: keys in; the lines handed on, the echo in the model's
// cells and the BIOS cursor out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "line_editor.h"
#include "support/screen.h"
#include "support/texts.h"

namespace talmo::console {
namespace {

using support::row_text;
using support::trimmed;

const std::string PROMPT{support::shown(dialogue::TEXTS[21])};
// Far enough from the bottom that the table's cases do not scroll, so the expected rows and
// cursors can be counted from here.
constexpr int PROMPT_ROW = 5;

// Keys written as text: characters in UTF-8, named keys in braces.
std::vector<Key> keys(const std::string& text) {
  // The closing brace keeps any name from being the start of another, so the order of the table
  // does not matter. {Alt} stands for Ignored, the kind the decoder gives for an Alt key.
  static const std::pair<const char*, Key::Kind> NAMED[] = {
      {"{Esc}", Key::Escape}, {"{Up}", Key::Up},     {"{Down}", Key::Down}, {"{Left}", Key::Left},
      {"{Right}", Key::Right}, {"{Home}", Key::Home}, {"{End}", Key::End},   {"{Ins}", Key::Insert},
      {"{Del}", Key::Delete}, {"{F3}", Key::F3},     {"{Alt}", Key::Ignored}};
  std::vector<Key> out;
  for (std::size_t i = 0; i < text.size();) {
    bool named = false;
    for (const auto& [name, kind] : NAMED) {
      // A name cut off or misspelt does not match and falls through to be typed character by
      // character, brace included.
      if (text.compare(i, std::strlen(name), name) == 0) {
        out.push_back({kind});
        i += std::strlen(name);
        named = true;
        break;
      }
    }
    if (named) continue;
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For é, C3 A9, that is 3, then 3 << 6 | 0x29 = 0xE9. Nothing is checked, so the
    // text must be well-formed UTF-8; a sequence cut short would read beyond its end.
    char32_t code = size == 1 ? lead : lead & (0x7F >> size);
    for (std::size_t k = 1; k < size; ++k) code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back({Key::Char, code});
    i += size;
  }
  return out;
}

struct Result {
  std::vector<std::string> lines;  // those handed on, then "<end>" or "<interrupt>"
  std::vector<std::string> rows;   // the prompt's row and those below it, up to the last that is not blank
  std::pair<int, int> cursor;
  int bells = 0;
};

// The model with the prompt on its row; the editor begins where the prompt leaves the cursor.
class Editor {
 public:
  explicit Editor(int row = PROMPT_ROW, int col = static_cast<int>(PROMPT.size())) : first_row_(row) {
    // Only the usual row gets the prompt. Tests that start elsewhere, such as on the bottom row,
    // begin on a blank screen.
    if (row == PROMPT_ROW) support::put_text(pc, row, 0, PROMPT);
    pc.set_cursor(0, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col));
    // The editor takes the cursor's place as the start of its line, so the cursor has to be set
    // first.
    editor.begin();
  }

  // Presses the keys in turn and notes each outcome that ends a line. The notes add up over calls
  // on the same Editor, so a later Result also holds the lines of earlier calls.
  Result type(const std::string& text) {
    for (const Key& key : keys(text)) {
      switch (editor.press(key)) {
        // This continues the for loop and so skips begin(), which would drop the line being
        // edited. The breaks below leave only the switch and do reach begin().
        case LineEditor::Outcome::Editing: continue;
        case LineEditor::Outcome::Line: result_.lines.push_back(editor.line()); break;
        case LineEditor::Outcome::End: result_.lines.push_back("<end>"); break;
        case LineEditor::Outcome::Interrupt: result_.lines.push_back("<interrupt>"); break;
      }
      editor.begin();
    }
    return result();
  }

  Result result() const {
    Result r = result_;
    // Reading starts at the row where the editor was first placed and does not follow a scroll.
    // For an editor started on row 24 only that row is returned, so those tests look at row 23
    // themselves.
    for (int row = first_row_; row < screen::ROWS; ++row)
      r.rows.push_back(trimmed(row_text(pc, row)));
    while (!r.rows.empty() && r.rows.back().empty()) r.rows.pop_back();
    r.cursor = support::cursor(pc);
    r.bells = pc.bells();
    return r;
  }

  screen::Pc pc;
  LineEditor editor{pc};

 private:
  int first_row_;
  Result result_;
};

struct Case {
  const char* what;
  std::string keys;
  std::vector<std::string> lines;
  std::vector<std::string> rows;
  // Row and column, counted from 0, after the last key of the script.
  std::pair<int, int> cursor;
  int bells = 0;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class Editing : public ::testing::TestWithParam<Case> {};

TEST_P(Editing, HandsOnTheLineItEchoes) {
  const Case& c = GetParam();
  // A new editor and screen for each case, so no history or bells carry over from another.
  const Result r = Editor().type(c.keys);
  EXPECT_EQ(r.lines, c.lines) << c.what;
  EXPECT_EQ(r.rows, c.rows) << c.what;
  EXPECT_EQ(r.cursor, c.cursor) << c.what;
  EXPECT_EQ(r.bells, c.bells) << c.what;
}

const std::string P = PROMPT;
// Where Enter leaves the cursor after a single line that fits on the prompt's row.
const std::pair<int, int> NEXT_ROW{PROMPT_ROW + 1, 0};

// The cursor columns are counted from the prompt's 18 cells: "5 3" ends at 21, and "12^C" at 22
// even though Left had moved the cursor back. In the tab case the blanks shrink from six to four,
// because "ab" moves the tab's start from column 18 to 20 while its stop stays at 24. In
// "{Left}1{Left}{Left}2{Right}{Right}3" the surplus moves are ignored at both ends, which gives
// "213". For Ctrl-K, three Lefts put the cursor on the blank before 77, so the blank goes too.
INSTANTIATE_TEST_SUITE_P(
    Keys, Editing,
    ::testing::Values(
        Case{"typed characters", "5 3 0 2\r", {"5 3 0 2"}, {P + "5 3 0 2"}, NEXT_ROW},
        Case{"the cursor stays behind the typing", "5 3", {}, {P + "5 3"}, {PROMPT_ROW, 21}},
        Case{"Left then a character inserts it", "5 3 0 2{Left}{Left}X\r", {"5 3 0X 2"}, {P + "5 3 0X 2"}, NEXT_ROW},
        Case{"Left and Right stop at the ends", "{Left}1{Left}{Left}2{Right}{Right}3", {}, {P + "213"},
             {PROMPT_ROW, 21}},
        Case{"Home and End", "3 0{Home}5 {End} 2\r", {"5 3 0 2"}, {P + "5 3 0 2"}, NEXT_ROW},
        Case{"Ctrl-A and Ctrl-E", "3 0\x01" "5 \x05 2\r", {"5 3 0 2"}, {P + "5 3 0 2"}, NEXT_ROW},
        Case{"the cursor in the middle", "5 3 0 2{Home}{Right}", {}, {P + "5 3 0 2"}, {PROMPT_ROW, 19}},
        Case{"Delete takes the character under the cursor", "5 3 0 02{Left}{Left}{Del}\r", {"5 3 0 2"},
             {P + "5 3 0 2"}, NEXT_ROW},
        Case{"Delete at the end does nothing", "12{Del}\r", {"12"}, {P + "12"}, NEXT_ROW},
        Case{"Backspace takes the character before the cursor", "5 33 0 2{Home}{Right}{Right}{Right}\x7f\r",
             {"5 3 0 2"}, {P + "5 3 0 2"}, NEXT_ROW},
        Case{"Backspace at the start does nothing", "12{Home}\x7f\b\r", {"12"}, {P + "12"}, NEXT_ROW},
        Case{"Insert switches to overtyping", "5 3 0 9{Left}{Ins}2\r", {"5 3 0 2"}, {P + "5 3 0 2"}, NEXT_ROW},
        Case{"overtyping at the end appends", "{Ins}1{Ins}{Ins}2\r", {"12"}, {P + "12"}, NEXT_ROW},
        Case{"each line begins inserting", "1{Ins}\r23{Left}4\r", {"1", "243"}, {P + "1", "243"},
             {PROMPT_ROW + 2, 0}},
        Case{"Ctrl-U deletes to the start", "99 5 3 0 2{Home}{Right}{Right}{Right}\x15\r", {"5 3 0 2"},
             {P + "5 3 0 2"}, NEXT_ROW},
        Case{"Ctrl-K deletes to the end", "5 3 0 2 77{Left}{Left}{Left}\x0b\r", {"5 3 0 2"}, {P + "5 3 0 2"},
             NEXT_ROW},
        Case{"Ctrl-W deletes the word before the cursor", "5 3 0 77\x17" "2\r", {"5 3 0 2"}, {P + "5 3 0 2"},
             NEXT_ROW},
        Case{"Ctrl-W takes the blanks after the word too", "5 3 77 \t \x17" "0 2\r", {"5 3 0 2"},
             {P + "5 3 0 2"}, NEXT_ROW},
        Case{"Ctrl-W in the middle of the line", "5 3 77 0 2{Left}{Left}{Left}\x17\r", {"5 3 0 2"},
             {P + "5 3 0 2"}, NEXT_ROW},
        Case{"Esc clears the line", "99 9{Esc}5 3\r", {"5 3"}, {P + "5 3"}, NEXT_ROW},
        Case{"an Alt key or an unknown key does nothing", "12{Alt}3\r", {"123"}, {P + "123"}, NEXT_ROW},
        Case{"Ctrl-D inside a line does nothing", "1\x04" "2\r", {"12"}, {P + "12"}, NEXT_ROW},
        Case{"Ctrl-D on an empty line ends the input, on the next row", "\x04", {"<end>"}, {trimmed(P)},
             NEXT_ROW},
        Case{"Ctrl-C shows after the whole line", "12{Left}\x03", {"<interrupt>"}, {P + "12^C"},
             {PROMPT_ROW, 22}},
        Case{"an empty line", "\r", {""}, {trimmed(P)}, NEXT_ROW},
        Case{"Ctrl-Z is the end-of-file character", "\x1a\r", {"\x1a"}, {P + "^Z"}, NEXT_ROW},
        Case{"a control character shows as ^ and its letter", "a\x02" "b\r", {"a\x02" "b"}, {P + "a^Bb"},
             NEXT_ROW},
        Case{"Backspace takes both cells of ^B", "a\x02\x7f\r", {"a"}, {P + "a"}, NEXT_ROW},
        Case{"a tab shows as blanks to the next tab stop", "\tx\r", {"\tx"}, {P + "      x"}, NEXT_ROW},
        Case{"a tab widens and narrows as the line before it changes", "\tx{Home}ab\r", {"ab\tx"},
             {P + "ab    x"}, NEXT_ROW},
        Case{"UTF-8 becomes code page 437", "é½ÿ\r", {"\x82\xab\x98"}, {P + "\x82\xab\x98"}, NEXT_ROW},
        Case{"the minus sign and the dashes are hyphens", "5 3 −1 2‐‑‒–—―\r", {"5 3 -1 2------"},
             {P + "5 3 -1 2------"}, NEXT_ROW},
        Case{"a character that code page 437 lacks rings the bell", "5 3 €1 2\r", {"5 3 1 2"}, {P + "5 3 1 2"},
             NEXT_ROW, 1},
        Case{"so do the glyphs of the control codes and bytes that are not UTF-8", "☺⌂\uFFFD1\r", {"1"},
             {P + "1"}, NEXT_ROW, 3},
        Case{"a line holding only a refused character is empty", "€\r", {""}, {trimmed(P)}, NEXT_ROW, 1}));

// Only the lines handed on are compared here; the recalled text shows in the line that the final
// Enter gives.
struct Recall {
  const char* what;
  std::string keys;
  std::vector<std::string> lines;
};

void PrintTo(const Recall& c, std::ostream* os) { *os << c.what; }

class History : public ::testing::TestWithParam<Recall> {};

TEST_P(History, BringsBackEarlierLines) {
  const Recall& c = GetParam();
  const Result r = Editor().type(c.keys);
  EXPECT_EQ(r.lines, c.lines) << c.what;
}

// In "1\r2\r{Up}9{Up}{Down}\r" the first Up brings "2" and the 9 makes it "29"; leaving it for "1"
// drops the edit, so Down finds "2" again. The line being typed is treated otherwise: it is put
// aside on Up and comes back as it was. Esc empties the line but not the place, so in
// "{Up}{Esc}{Up}" the second Up goes on to "1" and does not repeat "2".
INSTANTIATE_TEST_SUITE_P(
    Keys, History,
    ::testing::Values(
        Recall{"Up recalls the last line", "5 3 0 2\r{Up}\r", {"5 3 0 2", "5 3 0 2"}},
        Recall{"Up replaces what was typed, and can be edited", "1234\r9{Up}\x7f" "5\r", {"1234", "1235"}},
        Recall{"Up twice", "1\r2\r{Up}{Up}\r", {"1", "2", "1"}},
        Recall{"Up stops at the oldest line", "1\r2\r{Up}{Up}{Up}\r", {"1", "2", "1"}},
        Recall{"Down goes back to the later line", "1\r2\r{Up}{Up}{Down}\r", {"1", "2", "2"}},
        Recall{"Down past the newest brings back the line being typed", "1\r5 3{Up}{Down}\r", {"1", "5 3"}},
        Recall{"edits to a recalled line last until it is left", "1\r2\r{Up}9{Up}{Down}\r", {"1", "2", "2"}},
        Recall{"Down with nothing recalled does nothing", "1\r7{Down}\r", {"1", "7"}},
        Recall{"Up with nothing to recall", "{Up}7\r", {"7"}},
        Recall{"F3 recalls the newest line", "1\r2\r9{F3}\r", {"1", "2", "2"}},
        Recall{"Down after F3 brings back the line being typed", "1\r9{F3}{Down}\r", {"1", "9"}},
        Recall{"Esc keeps the place in the history", "1\r2\r{Up}{Esc}{Up}\r", {"1", "2", "1"}},
        Recall{"a line typed twice is kept once", "1\r1\r{Up}{Up}\r", {"1", "1", "1"}},
        Recall{"empty lines are not kept", "1\r\r{Up}\r", {"1", "", "1"}}));

TEST(HistoryLimit, KeepsTheNewestLines) {
  Editor editor;
  std::string typed;
  // The bound is inclusive, so this types HISTORY + 1 different lines, numbered from 0, one more
  // than are kept.
  for (std::size_t n = 0; n <= LineEditor::HISTORY; ++n) typed += std::to_string(n) + "\r";
  std::string up;
  // As many Ups as lines typed, again one more than are kept, so the last one stops at the oldest
  // line left, which is "1".
  for (std::size_t n = 0; n <= LineEditor::HISTORY; ++n) up += "{Up}";
  const Result r = editor.type(typed + up + "\r");
  EXPECT_EQ(r.lines.back(), "1") << "line 0 is gone";
}

TEST(LineLength, TakesEightyCharactersAndRingsForMore) {
  const Result r = Editor().type(std::string(85, '7') + "\r");
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0], std::string(80, '7'));
  // 85 typed less the 80 taken. The refused characters leave the line and its echo as they were.
  EXPECT_EQ(r.bells, 5);
  EXPECT_EQ(r.rows, (std::vector<std::string>{P + std::string(62, '7'), std::string(18, '7')}));
  // The echo covers the prompt's row and the one below, 62 and 18 characters, so Enter goes to the
  // second row after the prompt's.
  EXPECT_EQ(r.cursor, std::pair(PROMPT_ROW + 2, 0));
}

TEST(LineLength, AFullLineCanStillBeOvertyped) {
  // Overtyping replaces a character and keeps the length at 80, so the limit is not met and no
  // bell rings. In inserting mode the same key would make an 81st character.
  const Result r = Editor().type(std::string(80, '7') + "{Home}{Ins}5\r");
  ASSERT_EQ(r.lines.size(), 1u);
  std::string overtyped(80, '7');
  overtyped[0] = '5';
  EXPECT_EQ(r.lines[0], overtyped);
  EXPECT_EQ(r.bells, 0);
}

// The echo wraps after column 79 and scrolls after row 24, for every edit.
TEST(Echo, WrapsAndScrollsAsTypingDoes) {
  // Two cells remain on the bottom row: "a" and "b" fill them, the wrap scrolls them up to row 23,
  // and "c" comes to stand at the start of row 24.
  Editor editor(24, 78);
  Result r = editor.type("abc");
  EXPECT_EQ(r.rows, std::vector<std::string>{"c"});
  EXPECT_EQ(trimmed(row_text(editor.pc, 23)), std::string(78, ' ') + "ab");
  EXPECT_EQ(r.cursor, std::pair(24, 1));

  // Home goes back over the wrap to (23,78). The inserted x pushes the others along by one cell,
  // so b crosses to row 24 and the cursor stands on a, in column 79.
  r = editor.type("{Home}x");
  EXPECT_EQ(trimmed(row_text(editor.pc, 23)), std::string(78, ' ') + "xa");
  EXPECT_EQ(r.rows, std::vector<std::string>{"bc"});
  EXPECT_EQ(r.cursor, std::pair(23, 79));

  // The three characters after the x are taken, across the wrap. Row 24 is then blank, and a blank
  // last row is not listed, hence no rows at all.
  r = editor.type("{Del}{Del}{Del}");
  EXPECT_EQ(trimmed(row_text(editor.pc, 23)), std::string(78, ' ') + "x");
  EXPECT_EQ(r.rows, std::vector<std::string>{});

  r = editor.type("\x7f");
  EXPECT_EQ(trimmed(row_text(editor.pc, 23)), "");
  EXPECT_EQ(r.cursor, std::pair(23, 78));
  // The line now begins on row 23, so Enter moves to row 24 without scrolling. It is the first
  // line that this editor hands on, although four earlier calls typed into it.
  r = editor.type("\r");
  EXPECT_EQ(r.lines, std::vector<std::string>{""});
  EXPECT_EQ(r.cursor, std::pair(24, 0));
}

// Enter after a line that ends on the bottom row scrolls once more.
TEST(Echo, EnterOnTheBottomRowScrolls) {
  Editor editor(24, 0);
  // Home puts the cursor back on the first character, yet Enter must go below the whole line.
  // There is no row below 24, so the screen scrolls and "12" ends up on row 23.
  const Result r = editor.type("12{Home}\r");
  EXPECT_EQ(r.lines, std::vector<std::string>{"12"});
  EXPECT_EQ(trimmed(row_text(editor.pc, 23)), "12");
  EXPECT_EQ(r.cursor, std::pair(24, 0));
}

TEST(Echo, TellsWhereItStands) {
  Editor editor;
  editor.type("5 3{Left}");
  const TypedEcho echo = editor.editor.echo();
  // Places are cell numbers counted through the whole screen, row times columns plus column: 5 *
  // 80 + 18 = 418 for the first cell after the prompt.
  constexpr int FROM = PROMPT_ROW * screen::COLS + 18;
  EXPECT_EQ(echo.from, FROM);
  // The end is one past the last cell: "5 3" fills 418 to 420, so `to` is 421. After one Left the
  // cursor stands on the 3, at 420.
  EXPECT_EQ(echo.to, FROM + 3);
  EXPECT_EQ(echo.cursor, FROM + 2);
}

}  // namespace
}  // namespace talmo::console
