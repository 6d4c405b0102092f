#include "platform/virtual/virtual_sleeper.h"

#include <algorithm>

namespace orvex {

void VirtualSleeper::sleep(std::vector<WakeSource*>& sources, double deadline, bool forKey) {
  ++sleeps_;
  for (;;) {
    // A key wakes only a wait for keys; a timed wait goes on to its deadline.
    double wake = forKey ? std::min(deadline, keys_.nextDeadline()) : deadline;
    double otherWake = kNoDeadline;  // the next thing that is not a key
    for (WakeSource* source : sources) otherWake = std::min(otherWake, source->nextDeadline());
    wake = std::min(wake, otherWake);
    const char* idle = nullptr;
    if (forKey && keys_.exhausted()) {
      // Nobody will press a key: only bytes still on their way can make anything happen.
      if (otherWake == kNoDeadline) idle = "waiting for a key after the script ended";
      wake = std::min(otherWake, deadline);
    }
    if (!idle && wake == kNoDeadline) idle = "waiting for nothing that can ever happen";
    if (!idle && wake > limit_) idle = "scenario time limit reached";
    if (idle) {
      if (!idle_) throw ScenarioEnd(idle);
      idle_();  // may add keys or move the limit; look again
      continue;
    }
    clock_.advanceTo(wake);
    // A source may leave the list while it is served; serve the ones there were.
    const std::vector<WakeSource*> polled = sources;
    for (WakeSource* source : polled) source->service(0);
    return;
  }
}
}  // namespace orvex
