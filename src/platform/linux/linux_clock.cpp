#include "platform/linux/linux_clock.h"

#include <time.h>

namespace orvex {

double LinuxClock::now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

LocalTime LinuxClock::localTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm parts{};
  localtime_r(&ts.tv_sec, &parts);
  LocalTime t;
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  // A leap second (tm_sec 60) is held at the last second of the minute so the day stays below
  // 86400.
  const int second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
  t.secondsSinceMidnight = parts.tm_hour * 3600.0 + parts.tm_min * 60.0 + second +
                           static_cast<double>(ts.tv_nsec) * 1e-9;
  return t;
}

}  // namespace orvex
