#pragma once
// Keys for a scenario: typed when the program next polls, or at a given virtual time.

#include <deque>
#include <string>

#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/poll_point.h"

namespace orvex {

class ScriptedKeys : public KeySource, public WakeSource {
 public:
  explicit ScriptedKeys(Clock& clock) : clock_(clock) {}

  // Each byte of `text` is one key, ready at once (or from time `at`).
  void type(std::string_view text, double at = -1);
  void key(std::string keyText, double at = -1);  // one key text, e.g. extendedKey(scan::Up)
  bool exhausted() const { return script_.empty(); }

  std::optional<std::string> takeKey() override;
  // Nothing to switch here; the state is kept for tests to look at.
  void setKeyboardSignals(bool on) override { keyboardSignals = on; }
  bool keyboardSignals = true;
  double nextDeadline() const override;
  void service(short) override {}

 private:
  struct Key {
    double at;
    std::string text;
  };
  Clock& clock_;
  std::deque<Key> script_;
};

}  // namespace orvex
