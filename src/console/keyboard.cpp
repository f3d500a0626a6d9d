// The keyboard of a terminal, standing in for the DOS console's line input:
// the terminal in raw mode, its bytes decoded into keys, the keys edited
// into the line and echoed into the model.
#include <optional>

#include "display.h"
#include "key_wait.h"
#include "keys.h"
#include "line_editor.h"
#include "line_source.h"
#include "tty.h"

namespace talmo::console {
namespace {

class Keyboard final : public LineSource {
 public:
  Keyboard(screen::Pc& pc, Display& display, int fd) : editor_(pc), display_(display), wait_(fd) {
    tty::install();
    tty::enter_raw(fd);
  }
  ~Keyboard() override { release(); }

  SourceStatus next(TypedLine& line) override;
  int error() const override { return wait_.error(); }
  void release() override { tty::leave_raw(); }

 private:
  std::optional<SourceStatus> press(const Key& key, TypedLine& line);

  LineEditor editor_;
  Display& display_;
  KeyWait wait_;
  KeyDecoder decoder_;
  std::string_view unread_;  // bytes that came but are not decoded yet
};

// Bytes that come after the line's end wait for the next line.
SourceStatus Keyboard::next(TypedLine& line) {
  line.clear();
  editor_.begin();
  for (;;) {
    while (!unread_.empty()) {
      const KeyDecoder::Step step = decoder_.feed(static_cast<unsigned char>(unread_.front()));
      if (step.used) unread_.remove_prefix(1);
      if (!step.key) continue;
      if (const auto status = press(*step.key, line)) return *status;
    }
    const bool pending = decoder_.pending();
    const auto refresh = [this] { return display_.refresh(editor_.echo()); };
    switch (wait_.wait(pending ? KeyDecoder::WAIT_MS : -1, refresh)) {
      case KeyWait::Got::Bytes: unread_ = wait_.bytes(); break;
      case KeyWait::Got::Quiet:
        if (const auto key = decoder_.timeout())
          if (const auto status = press(*key, line)) return *status;
        break;
      case KeyWait::Got::End: return SourceStatus::End;
      case KeyWait::Got::Error: return SourceStatus::Error;
    }
  }
}

std::optional<SourceStatus> Keyboard::press(const Key& key, TypedLine& line) {
  switch (editor_.press(key)) {
    case LineEditor::Outcome::Editing: return std::nullopt;
    case LineEditor::Outcome::Line:
      for (const char c : editor_.line()) line.put(c);
      return SourceStatus::Line;
    case LineEditor::Outcome::End: return SourceStatus::End;
    case LineEditor::Outcome::Interrupt: return SourceStatus::Interrupted;
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<LineSource> make_keyboard(screen::Pc& pc, Display& display, int fd) {
  return std::make_unique<Keyboard>(pc, display, fd);
}

}  // namespace talmo::console
