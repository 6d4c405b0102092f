#pragma once
// The real clock: CLOCK_MONOTONIC for waits, the local time zone for the panel's date and time.

#include "platform/clock.h"

namespace orvex {

class LinuxClock : public Clock {
 public:
  double now() override;
  LocalTime localTime() override;
};

}  // namespace orvex
