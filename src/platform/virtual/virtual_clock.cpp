#include "platform/virtual/virtual_clock.h"

#include <cmath>

namespace orvex {

namespace {
bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : days[m - 1];
}
}  // namespace

LocalTime VirtualClock::localTime() {
  LocalTime t = start_;
  double s = t.secondsSinceMidnight + now_;
  while (s >= 86400.0) {
    s -= 86400.0;
    if (++t.day > daysInMonth(t.year, t.month)) {
      t.day = 1;
      if (++t.month > 12) {
        t.month = 1;
        ++t.year;
      }
    }
  }
  t.secondsSinceMidnight = s;
  return t;
}

}  // namespace orvex
