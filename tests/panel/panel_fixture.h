#pragma once
// The program past its title screen with a radio on the line, for the front-panel commands: keys
// pressed at a known virtual time, and the frames that went out with their times from then.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/radio_peer.h"
#include "support/scenario.h"

namespace orvex::testing {

inline const std::string kReadFrequency = "FE FE 28 02 03 FD";
inline const std::string kReadMode = "FE FE 28 02 04 FD";

// A frame the program wrote: when its first byte went onto the line, counted from the keys'
// time, and its bytes.
struct TimedFrame {
  double at;
  std::string bytes;
};

// An expected frame; without a time only the bytes and their order are checked.
struct Expected {
  std::string bytes;
  std::optional<double> at = std::nullopt;
};

struct Panel {
  // With a profile file, and a radio with the options given to match it.
  explicit Panel(const std::string& profileFile = {}, radio::RadioOptions options = {}) {
    if (!profileFile.empty()) s.files.put("ORVEX.RIG", profileFile);
    radio.model.options() = options;
    s.com1().setPeer(&radio);
    s.keys.type("x");
    s.run();
    s.com1().clearSent();
    s.tones.tones.clear();
  }

  // Keys taken `after` seconds past the last start or the present, whichever is later; that
  // moment becomes the new start. Runs the program until it waits for more.
  void press(std::string_view keys, double after = 1.0) {
    start = std::max(start, s.clock.now()) + after;
    s.keys.type(keys, start);
    s.run();
  }
  // More keys, `after` seconds past the same start.
  void pressLater(std::string_view keys, double after) {
    s.keys.type(keys, start + after);
    s.run();
  }

  std::vector<TimedFrame> frames() {
    std::vector<TimedFrame> out;
    bool first = true;
    std::string frame;
    for (const SentByte& b : s.com1().sent()) {
      if (first) out.push_back({b.time - MemoryLine::kByteTime - start, ""});
      first = false;
      frame.push_back(static_cast<char>(b.value));
      if (b.value == 0xFD) {
        out.back().bytes = hex(frame);
        frame.clear();
        first = true;
      }
    }
    if (!frame.empty()) out.back().bytes = hex(frame);
    return out;
  }
  std::vector<std::string> frameBytes() {
    std::vector<std::string> out;
    for (const TimedFrame& f : frames()) out.push_back(f.bytes);
    return out;
  }
  void expectFrames(const std::vector<Expected>& expected, const std::string& what = "") {
    std::vector<TimedFrame> got = frames();
    ASSERT_EQ(got.size(), expected.size()) << what << "\n" << describe(got);
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].bytes, expected[i].bytes) << what << ", frame " << i;
      if (expected[i].at) {
        EXPECT_NEAR(got[i].at, *expected[i].at, 1e-6) << what << ", frame " << i;
      }
    }
  }
  static std::string describe(const std::vector<TimedFrame>& frames) {
    std::string out;
    for (const TimedFrame& f : frames) out += std::to_string(f.at) + " " + f.bytes + "\n";
    return out;
  }

  std::vector<double> toneHertz() const {
    std::vector<double> out;
    for (const RecordedTone& t : s.tones.tones) out.push_back(t.hertz);
    return out;
  }
  bool windowClear(int from = 20) const {
    for (int r = from; r <= 24; ++r)
      if (s.row(r) != std::string(80, ' ')) return false;
    return true;
  }

  RadioStatus& status() { return s.program.services.status; }
  LoadingFlags& flags() { return s.program.services.flags; }

  Scenario s;
  RadioPeer radio;
  double start = 100.0;  // past the start-up's status request
};

struct PanelTest : ::testing::Test, Panel {};

inline constexpr double kKeyBeep = 2500;
inline constexpr double kErrorTone = 50;

}  // namespace orvex::testing
