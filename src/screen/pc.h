// A model of the PC that the text screen writer talks to: the video BIOS
// (interrupt 10h), the text video memory and the adapter's ports. Linux has
// none of them; the console shows this model on the terminal or in a
// transcript.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace talmo::screen {

inline constexpr int ROWS = 25;
inline constexpr int COLS = 80;
inline constexpr std::uint16_t BLANK = 0x0720;  // a space of attribute 07h

// Told of what leaves the screen and of the bell, as it happens.
class Observer {
 public:
  virtual ~Observer() = default;
  // Row 0 of the displayed page, just before a scroll pushes it off the top.
  virtual void row_scrolled_off(const std::uint16_t* cells) = 0;
  virtual void bell() = 0;
};

class Pc {
 public:
  // Mode 3, page 0, every cell of every page a blank, every cursor at 0,0,
  // display on, interrupts unmasked.
  Pc();

  // --- Video BIOS, interrupt 10h
  // Function 0Fh: video mode and displayed page.
  void read_video_mode(std::uint8_t& mode, std::uint8_t& page) const;
  // Function 03h: the cursor of a page (0..7).
  void read_cursor(std::uint8_t page, std::uint8_t& row, std::uint8_t& col) const;
  // Function 02h: sets the cursor of a page (0..7); nothing else changes.
  void set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t col);
  // Function 06h with AL=1, BH=07h, CX=0000h, DX=184Fh: rows 1..24 of the
  // displayed page move up, row 24 becomes blanks; the cursor does not move.
  void scroll_up();
  // Function 0Eh with AL=07h: the bell; no cell and no cursor changes.
  void teletype_bell(std::uint8_t page);

  // --- Video memory: one 16-bit cell, character in the low byte. A store
  // outside the modelled video memory (B000h..BFFFh) is dropped.
  void store(std::uint16_t segment, std::uint16_t offset, std::uint16_t word);
  std::uint16_t load(std::uint16_t segment, std::uint16_t offset) const;

  // --- Adapter ports and the interrupt mask
  std::uint8_t in(std::uint16_t port);
  void out(std::uint16_t port, std::uint8_t value);
  void mask_interrupts();
  void unmask_interrupts();

  // --- The model's own side, for the display and for tests
  void set_video_mode(std::uint8_t mode, std::uint8_t page);
  // The 2000 cells of the displayed page, or nullptr when the mode shows no
  // 80 x 25 text page that the model holds.
  const std::uint16_t* displayed_cells() const;
  bool display_on() const { return display_on_; }
  bool interrupts_masked() const { return masked_; }
  int bells() const { return bells_; }
  void set_observer(Observer* observer) { observer_ = observer; }
  // The status port reads bit 3 as 0 this many times before it reads 1.
  void delay_retrace(int reads) { retrace_delay_ = reads; }

  // The record of what the writer did, kept only while recording is on.
  enum class Op : std::uint8_t { In, Out, Mask, Unmask, Scroll, SetCursor, Bell, Store };
  struct Event {
    Op op;
    std::uint16_t a;  // port, page, or segment
    std::uint16_t b;  // value, row << 8 | col, or offset
  };
  void record(bool on);
  const std::vector<Event>& events() const { return events_; }
  void clear_events() { events_.clear(); }

 private:
  // ... the model's state; its layout is the screen module's own choice.
  bool display_on_ = true;
  bool masked_ = false;
  int bells_ = 0;
  int retrace_delay_ = 0;
  Observer* observer_ = nullptr;
  bool recording_ = false;
  std::vector<Event> events_;
};

}  // namespace talmo::screen
