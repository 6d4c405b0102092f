#pragma once
// A clock that moves only when the program waits.

#include "platform/clock.h"

namespace orvex {

class VirtualClock : public Clock {
 public:
  // `start` is the local time at virtual second 0.
  explicit VirtualClock(LocalTime start = {2026, 12, 20, 12 * 3600.0}) : start_(start) {}
  double now() override { return now_; }
  LocalTime localTime() override;
  void advanceTo(double t) {
    if (t > now_) now_ = t;
  }

 private:
  LocalTime start_;
  double now_ = 0;
};

}  // namespace orvex
