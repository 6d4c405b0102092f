#pragma once
// The real terminal: shows page 0 of the console's text memory through ncursesw and reads the
// keyboard as raw bytes. Setting up the terminal and giving it back are tied to this object's
// lifetime; signals and crashes give it back too (see process_signals.h).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/linux/key_decoder.h"
#include "platform/linux/terminal_look.h"
#include "platform/poll_point.h"
#include "platform/video.h"

typedef struct screen SCREEN;
struct termios;

namespace orvex {

class TerminalScreen : public KeySource, public WakeSource {
 public:
  // Takes over the terminal on standard input and output; raises std::runtime_error when there
  // is no usable terminal.
  explicit TerminalScreen(Clock& clock);
  ~TerminalScreen() override;
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // The text memory to show (the console's); drawn in full at the next flush.
  void show(VideoMemory& video);
  // Draw what changed since the last flush and sound the bells asked for; the sleeper calls this
  // before it sleeps.
  void flush();
  // One terminal bell, sounded at the next flush.
  void ringBell() { ++bells_; }

  std::optional<std::string> takeKey() override;
  // ISIG on the terminal: with it off, Ctrl+C, Ctrl+Z and Ctrl+\ are read as keys.
  void setKeyboardSignals(bool on) override;

  int descriptor() const override { return inputOpen_ ? inputFd_ : -1; }
  // Once the size asked for has come, at once, so the wait for it ends.
  double nextDeadline() const override { return sizeCame_ ? 0 : decoder_.deadline(); }
  void service(short revents) override;

  // A terminal smaller than the screen (80 x 24 is a common default) is asked once, by the xterm
  // window-size sequence that many terminals honour, to grow to at least 80 x 25; this waits at
  // the poll point up to `seconds` for the new size. The size it had is asked back when the
  // screen is let go, also on a signal. A terminal that stays small shows the notice.
  void askForScreenSize(PollPoint& pollPoint, double seconds = 0.2);
  bool tooSmall() const { return tooSmall_; }

  ColourDepth colourDepth() const { return depth_; }
  bool unicode() const { return unicode_; }

 private:
  // Reads what the keyboard sent; raises TerminationRequested (SIGHUP) once the terminal is gone.
  void readInput();
  [[noreturn]] void keyboardGone();
  // While the terminal is too small for the screen, keys are read and dropped with a bell.
  void dropKeysWhileTooSmall();
  void pumpInput();
  void settleEscape();
  void layout();
  void drawMargin();
  void drawCell(int index);
  short pairFor(int foreground, int background);
  void prepareGlyphs();

  Clock& clock_;
  int inputFd_ = 0;
  int outputFd_ = 1;
  SCREEN* screen_ = nullptr;
  VideoMemory* video_ = nullptr;
  KeyDecoder decoder_;
  bool inputOpen_ = true;
  bool unicode_ = false;
  ColourDepth depth_ = ColourDepth::None;
  std::array<std::array<short, 16>, 16> pairs_{};  // 0: not made yet (or none left)
  short nextPair_ = 1;
  std::array<wchar_t, 256> wideGlyph_{};        // 0: the terminal cannot show it as a character
  std::array<unsigned long, 256> lineGlyph_{};  // chtype from the line set or ASCII
  int originRow_ = 0, originColumn_ = 0;
  bool tooSmall_ = false;
  bool awaitingSize_ = false;  // asked the terminal to grow and waiting for it
  bool sizeCame_ = false;      // it grew; the wait ends at the next service
  std::string sizeBack_;       // the sequence that asks for the size the terminal had
  std::string reset_;          // what puts the terminal's look back at the end
  bool shellModeKnown_ = false;
  std::unique_ptr<struct termios> shellMode_;
  bool redrawAll_ = true;
  int bells_ = 0;
  CursorPlace drawnCursor_;  // as the terminal shows it
  void (*savedStop_)(int) = nullptr;
};

}  // namespace orvex
