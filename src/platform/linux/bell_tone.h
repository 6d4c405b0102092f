#pragma once
// Tones on a terminal: one bell per tone, whatever its pitch and length.

#include "platform/linux/terminal_screen.h"
#include "platform/tone.h"

namespace orvex {

class BellTone : public ToneOutput {
 public:
  explicit BellTone(TerminalScreen& screen) : screen_(screen) {}
  void play(double hertz, double seconds) override;

 private:
  TerminalScreen& screen_;
};

}  // namespace orvex
