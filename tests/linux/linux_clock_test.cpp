// The real clock: monotonic seconds that move with real time, and the local date and time as the
// C library's own calendar routines give them.
#include "platform/linux/linux_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace orvex {
namespace {

TEST(LinuxClock, MonotonicSecondsFollowRealTime) {
  LinuxClock clock;
  const double start = clock.now();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const double elapsed = clock.now() - start;
  EXPECT_GE(elapsed, 0.02);
  EXPECT_LT(elapsed, 1.0);
}

TEST(LinuxClock, LocalTimeMatchesTheCalendar) {
  LinuxClock clock;
  // Read the calendar on both sides so a second boundary in between can be told and retried.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::time_t before = std::time(nullptr);
    const LocalTime t = clock.localTime();
    const std::time_t after = std::time(nullptr);
    if (before != after) continue;
    std::tm parts{};
    localtime_r(&before, &parts);
    char date[16], time[16];
    std::strftime(date, sizeof date, "%m-%d-%Y", &parts);
    std::strftime(time, sizeof time, "%H:%M:%S", &parts);
    EXPECT_EQ(dateText(t), date);
    EXPECT_EQ(static_cast<long>(t.secondsSinceMidnight),
              parts.tm_hour * 3600L + parts.tm_min * 60L + parts.tm_sec)
        << time;
    EXPECT_GE(t.secondsSinceMidnight, 0.0);
    EXPECT_LT(t.secondsSinceMidnight, 86400.0);
    return;
  }
  FAIL() << "the second kept changing under the test";
}

}  // namespace
}  // namespace orvex
