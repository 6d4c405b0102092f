#pragma once
// Sleeping on the virtual clock: time jumps to the next deadline, scripted key or arriving byte.
// When the program waits for a key the script no longer holds, or would sleep past the scenario's
// time limit, the program is idle: the idle handler runs (a test may add keys there and return) or,
// without one, the scenario ends (ScenarioEnd).

#include <functional>
#include <stdexcept>

#include "platform/poll_point.h"
#include "platform/virtual/scripted_keys.h"
#include "platform/virtual/virtual_clock.h"

namespace orvex {

struct ScenarioEnd : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class VirtualSleeper : public Sleeper {
 public:
  VirtualSleeper(VirtualClock& clock, ScriptedKeys& keys) : clock_(clock), keys_(keys) {}

  void sleep(std::vector<WakeSource*>& sources, double deadline, bool forKey) override;
  void endAt(double t) { limit_ = t; }
  void setIdleHandler(std::function<void()> handler) { idle_ = std::move(handler); }
  long sleeps() const { return sleeps_; }

 private:
  VirtualClock& clock_;
  ScriptedKeys& keys_;
  double limit_ = 24 * 3600.0;
  long sleeps_ = 0;
  std::function<void()> idle_;
};

}  // namespace orvex
