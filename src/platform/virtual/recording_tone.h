#pragma once
// Tones recorded with their start times on the virtual clock.

#include <vector>

#include "platform/clock.h"
#include "platform/tone.h"

namespace orvex {

struct RecordedTone {
  double start;
  double hertz;
  double seconds;
};

class RecordingTone : public ToneOutput {
 public:
  explicit RecordingTone(Clock& clock) : clock_(clock) {}
  void play(double hertz, double seconds) override {
    tones.push_back({clock_.now(), hertz, seconds});
  }
  std::vector<RecordedTone> tones;

 private:
  Clock& clock_;
};

}  // namespace orvex
