#include "platform/clock.h"

#include <cmath>
#include <cstdio>

namespace orvex {

std::string dateText(const LocalTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return text;
}

std::string timeText(const LocalTime& t) {
  long s = std::lround(t.secondsSinceMidnight);
  if (s > 86399) s = 86399;  // the date is still today's: show the last second of it
  if (s < 0) s = 0;
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

double secondsSinceMidnight(const LocalTime& t) {
  return std::floor(t.secondsSinceMidnight * 100.0) / 100.0;
}

}  // namespace orvex
