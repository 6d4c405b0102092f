#pragma once
// A console on a hand-moved clock with scripted keys and recorded tones. Waiting for a key when the
// script is used up throws, so a test that would hang fails instead.

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console.h"

namespace orvex::testing {

class ManualClock : public Clock {
 public:
  double now() override { return time; }
  LocalTime localTime() override {
    LocalTime t;
    t.secondsSinceMidnight = time;
    return t;
  }
  double time = 0;
};

class ScriptedKeys : public KeySource {
 public:
  std::optional<std::string> takeKey() override {
    if (keys.empty()) return std::nullopt;
    std::string key = keys.front();
    keys.pop_front();
    return key;
  }
  std::deque<std::string> keys;
};

struct OutOfKeys : std::runtime_error {
  OutOfKeys() : std::runtime_error("waiting for a key with none left in the script") {}
};

class ScriptSleeper : public Sleeper {
 public:
  ScriptSleeper(ManualClock& clock, ScriptedKeys& keys) : clock_(clock), keys_(keys) {}
  void sleep(std::vector<WakeSource*>&, double deadline, bool forKey) override {
    ++sleeps;
    if (forKey && keys_.keys.empty() && deadline == kNoDeadline) throw OutOfKeys();
    if (deadline != kNoDeadline && deadline > clock_.time) clock_.time = deadline;
  }
  int sleeps = 0;

 private:
  ManualClock& clock_;
  ScriptedKeys& keys_;
};

class ToneRecorder : public ToneOutput {
 public:
  struct Tone {
    double start, hertz, seconds;
  };
  explicit ToneRecorder(ManualClock& clock) : clock_(clock) {}
  void play(double hertz, double seconds) override {
    played.push_back({clock_.time, hertz, seconds});
  }
  std::vector<Tone> played;

 private:
  ManualClock& clock_;
};

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() {
    poll.setEventServer([this] {
      ++eventServes;
      return false;
    });
  }

  // Each byte of `text` as one key; "\r" is Enter.
  void type(std::string_view text) {
    for (char c : text) keys.keys.emplace_back(1, c);
  }
  void press(std::string key) { keys.keys.push_back(std::move(key)); }

  // Row n (from 1) of the visible page, trailing blanks dropped.
  std::string row(int n) const {
    std::string text = console.rows()[n - 1];
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  std::uint8_t attributeAt(int row, int column) const {
    return console.video().cell(0, row, column).attribute;
  }

  ManualClock clock;
  ScriptedKeys keys;
  ScriptSleeper sleeper{clock, keys};
  PollPoint poll{clock, sleeper};
  ToneRecorder tones{clock};
  Console console{poll, keys, tones, clock};
  int eventServes = 0;
};

}  // namespace orvex::testing
