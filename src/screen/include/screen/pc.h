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
inline constexpr std::uint16_t ATTRIBUTE = 0x0700;  // light grey on black, in the high byte
inline constexpr std::uint16_t BLANK = ATTRIBUTE | 0x20;
// Bit 3 of the status port: 1 within every frame (the vertical retrace).
inline constexpr std::uint8_t RETRACE = 0x08;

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
  // Function 03h: the cursor of a page (0..7); any other page reads 0,0.
  void read_cursor(std::uint8_t page, std::uint8_t& row, std::uint8_t& col) const;
  // Function 02h: sets the cursor of a page (0..7), to any row and column;
  // nothing else changes, and another page changes nothing at all.
  void set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t col);
  // Function 06h with AL=1, BH=07h, CX=0000h, DX=184Fh: rows 1..24 of the
  // displayed page move up, row 24 becomes blanks; the cursor does not move.
  // The observer is told of row 0 first. Without a displayed text page
  // nothing moves.
  void scroll_up();
  // Function 0Eh with AL=07h: the bell; no cell and no cursor changes.
  void teletype_bell(std::uint8_t page);

  // --- Video memory: one 16-bit cell, character in the low byte. A store
  // not wholly inside the modelled video memory (B000h..BFFFh) is dropped; a
  // load there reads FFFFh.
  void store(std::uint16_t segment, std::uint16_t offset, std::uint16_t word);
  std::uint16_t load(std::uint16_t segment, std::uint16_t offset) const;

  // --- Adapter ports and the interrupt mask. The status ports 3DAh and 3BAh
  // read 08h (bit 3 set), other ports FFh. A write to a mode-control port
  // (3D8h or 3B8h) shows the display if its bit 3 is set, else darkens it.
  std::uint8_t in(std::uint16_t port);
  void out(std::uint16_t port, std::uint8_t value);
  void mask_interrupts();
  void unmask_interrupts();

  // --- The model's own side, for the display and for tests
  void set_video_mode(std::uint8_t mode, std::uint8_t page);
  // The 2000 cells of the displayed page, or nullptr when the mode shows no
  // 80 x 25 text page that the model holds: modes 2 and 3 show pages 0..7
  // from B800h + 100h x page, mode 7 shows B000h; the mode's top bit (the
  // memory was kept when the mode was set) shows the same page.
  const std::uint16_t* displayed_cells() const;
  // The segment of the displayed page's video memory, or 0 when there is none.
  std::uint16_t displayed_segment() const;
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
    std::uint16_t a;  // port (In, Out), page (SetCursor, Bell; Scroll: the
                      // displayed one), or segment (Store); else 0
    std::uint16_t b;  // value read or written, row << 8 | col (SetCursor), or
                      // offset (Store); else 0
  };
  void record(bool on);
  const std::vector<Event>& events() const { return events_; }
  void clear_events() { events_.clear(); }

 private:
  // B000h..BFFFh: the monochrome page at B000h, the colour pages from B800h.
  static constexpr std::uint32_t MEMORY_BASE = 0xB0000;
  static constexpr std::uint32_t MEMORY_BYTES = 0x10000;
  static constexpr int PAGES = 8;

  void note(Op op, std::uint16_t a, std::uint16_t b) {
    if (recording_) events_.push_back({op, a, b});
  }
  std::uint16_t* displayed_page();
  void store_byte(std::uint32_t index, std::uint8_t byte);

  std::array<std::uint16_t, MEMORY_BYTES / 2> memory_;
  std::array<std::uint8_t, PAGES> cursor_row_{};
  std::array<std::uint8_t, PAGES> cursor_col_{};
  std::uint8_t mode_ = 3;
  std::uint8_t page_ = 0;
  bool display_on_ = true;
  bool masked_ = false;
  int bells_ = 0;
  int retrace_delay_ = 0;
  Observer* observer_ = nullptr;
  bool recording_ = false;
  std::vector<Event> events_;
};

}  // namespace talmo::screen
