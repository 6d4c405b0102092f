#pragma once
// Where tones go: the terminal bell, a sound device, or a recording in tests.

namespace orvex {

class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  // Start a tone now; it plays on while the program runs. The console sees that tones never
  // overlap.
  virtual void play(double hertz, double seconds) = 0;
};

inline constexpr double kClockTick = 1.0 / 18.2;  // seconds

}  // namespace orvex
