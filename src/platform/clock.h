#pragma once
// Time as an input: waits are measured on a monotonic clock, the panel shows the local wall clock.

#include <string>

namespace orvex {

struct LocalTime {
  int year = 1980, month = 1, day = 1;
  double secondsSinceMidnight = 0;  // 0 to below 86400
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic seconds from an arbitrary start; never jumps, never wraps at midnight.
  virtual double now() = 0;
  virtual LocalTime localTime() = 0;
};

// "MM-DD-YYYY"
std::string dateText(const LocalTime& t);
// "HH:MM:SS" on the 24-hour clock, to the nearest second (never "24:00:00").
std::string timeText(const LocalTime& t);
// Seconds since midnight with hundredths, 0 again at midnight.
double secondsSinceMidnight(const LocalTime& t);

}  // namespace orvex
