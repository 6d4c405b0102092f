#pragma once
// The real sleeper: poll() on the sources' descriptors and the signal self-pipe, woken early by the
// nearest deadline. Before each sleep the pre-sleep hooks run (the screen draws what changed).

#include <functional>
#include <vector>

#include "platform/clock.h"
#include "platform/poll_point.h"

namespace orvex {

class PollSleeper : public Sleeper {
 public:
  explicit PollSleeper(Clock& clock);

  void addPreSleepHook(std::function<void()> hook) { hooks_.push_back(std::move(hook)); }

  // Raises TerminationRequested when SIGINT, SIGQUIT, SIGTERM or SIGHUP arrived (before or while
  // asleep).
  void sleep(std::vector<WakeSource*>& sources, double deadline, bool forKey) override;

  // The readiness bits of poll_point.h as poll() events, and poll()'s answer back as readiness.
  static short pollEventsFor(short wanted);
  static short readinessOf(short revents);

  // Milliseconds for poll() to wait from `now` until `wake`: -1 for no end, never below 0, and
  // rounded up so the wake-up never comes before the deadline.
  static int timeoutMs(double now, double wake);

 private:
  Clock& clock_;
  std::vector<std::function<void()>> hooks_;
};

}  // namespace orvex
