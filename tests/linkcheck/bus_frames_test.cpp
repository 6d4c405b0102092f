/*
 * Feeds timed chunks of bus bytes, written as hex text, through splitFrames and compares the
 * frames, stray runs and jam count it returns. The split result is flattened to hex lines so that
 * one string comparison covers order, content and what was left over. The echo cases send their
 * chunks through the same splitter first, then ask echoOf whether the sender's own request came
 * back whole, damaged or not at all.
 */
#include "linkcheck/bus_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvex::linkcheck {
namespace {

// Takes two digits at every third position, so the pairs must be parted by exactly one character,
// which is skipped unread. Empty text gives no bytes, and a pair that does not start as a number
// makes std::stoul throw.
std::string bytesOf(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 3)
    out.push_back(static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string hexOf(const std::string& bytes) {
  std::string out;
  char b[4];
  // The unsigned type matters: a negative char would be widened with its sign and FE would no
  // longer print as two digits.
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X", c);
    out += (out.empty() ? "" : " ") + std::string(b);
  }
  return out;
}

// One line per frame ("to from command data") and per stray run ("? bytes").
std::string described(const Heard& heard) {
  std::string out;
  for (const BusFrame& f : heard.frames)
    out += hexOf(std::string{static_cast<char>(f.to), static_cast<char>(f.from),
                             static_cast<char>(f.command)} +
                 f.data) +
           "\n";
  // Strays come after all the frames whatever the order of arrival, so the cut "25 14 FD" that
  // arrived first is expected on the last line.
  for (const StrayBytes& s : heard.strays) out += "? " + hexOf(s.bytes) + "\n";
  return out;
}

TEST(SplitFrames, FramesStraysAndJamCodes) {
  // A jam is a run of at least two FC bytes and counts once whatever its length: FC, then FC FC,
  // then FC FC FC, parted by 00, make 2.
  struct Case {
    const char* name;
    std::vector<const char*> arrivals;
    const char* want;
    int jams;
  } cases[] = {
      {"echo then reply, read in pieces",
       {"FE FE 28 02 03 FD FE FE", "02 28 03 00 05 25 14 FD"},
       "28 02 03\n02 28 03 00 05 25 14\n",
       0},
      {"extra preamble bytes", {"FE FE FE 28 02 04 FD"}, "28 02 04\n", 0},
      {"a frame cut by the open",
       {"25 14 FD FE FE 00 5E 00 00 10 25 14 FD"},
       "00 5E 00 00 10 25 14\n? 25 14 FD\n",
       0},
      {"a jammed frame is no frame",
       {"FE FE 28 02 FC FC FC 03 FD"},
       "? FE FE 28 02 FC FC FC 03 FD\n",
       1},
      {"a frame broken by a new preamble",
       {"FE FE 28 02 FE FE 28 02 03 FD"},
       "28 02 03\n? FE FE 28 02\n",
       0},
      {"too short for a frame", {"FE FE 28 FD"}, "? FE FE 28 FD\n", 0},
      {"a lone jam code is noise, not a jam",
       {"FC 00 FC FC 00 FC FC FC"},
       "? FC 00 FC FC 00 FC FC FC\n",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Arrival> arrivals;
    double t = 1;
    // Each chunk arrives a second after the one before, so a frame split between chunks must be
    // joined despite the gap.
    for (const char* a : c.arrivals) arrivals.push_back({t++, bytesOf(a)});
    Heard heard = splitFrames(arrivals);
    EXPECT_EQ(described(heard), c.want);
    EXPECT_EQ(heard.jams, c.jams);
  }
}

TEST(SplitFrames, AFrameKeepsTheTimesOfItsFirstAndLastBytes) {
  Heard heard = splitFrames({{1.0, bytesOf("FE FE 02 28")}, {1.5, bytesOf("03 00 05 25 14 FD")}});
  ASSERT_EQ(heard.frames.size(), 1u);
  EXPECT_EQ(heard.frames[0].time, 1.0);
  EXPECT_EQ(heard.frames[0].endTime, 1.5);
}

TEST(EchoOf, PresentAbsentOrGarbled) {
  // The request went out to 28H; it was off the line at 2.0.
  struct Case {
    const char* name;
    std::vector<Arrival> arrivals;
    Echo want;
  } cases[] = {
      {"the request whole", {{2.0, bytesOf("FE FE 28 02 03 FD")}}, Echo::Present},
      {"the request late, among others",
       {{2.0, bytesOf("00 FE FE 00 28 00 00 05 25 14 FD")}, {2.5, bytesOf("FE FE 28 02 03 FD")}},
       Echo::Present},
      {"nothing", {}, Echo::Absent},
      {"only the radio's reply", {{2.01, bytesOf("FE FE 02 28 03 00 05 25 14 FD")}}, Echo::Absent},
      {"only a broadcast", {{2.0, bytesOf("FE FE 00 28 00 00 05 25 14 FD")}}, Echo::Absent},
      {"a byte changed", {{2.0, bytesOf("FE FE 28 02 07 FD")}}, Echo::Garbled},
      {"a byte lost", {{2.0, bytesOf("FE 28 02 03 FD")}}, Echo::Garbled},
      {"jam codes over it", {{2.0, bytesOf("FE FE 28 FC FC FC")}}, Echo::Garbled},
      {"noise long after it is no echo", {{2.5, bytesOf("55 00")}}, Echo::Absent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases fix what 2.03 limits: stray bytes at 2.0 make the echo garbled, while those at 2.5
    // are ignored. A whole request still counts at 2.5, even after a stray 00 at 2.0.
    EXPECT_EQ(echoOf(splitFrames(c.arrivals), 0x28, 0x03, 2.03), c.want);
  }
}

}  // namespace
}  // namespace orvex::linkcheck
