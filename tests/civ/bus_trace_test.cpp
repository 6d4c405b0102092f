// The trace's reading of the channel: our own echo when a reopen cuts it, and bytes outside any
// frame written once the line is quiet, with the time they came.

#include "civ/bus_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvex {
namespace {

std::string bytes(const char* hex) { return bytesOfHex(hex).value(); }

// A line as "time what detail", the time to the millisecond.
std::vector<std::string> texts(const std::vector<TraceLine>& lines) {
  std::vector<std::string> out;
  for (const TraceLine& l : lines) {
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", l.time);
    out.push_back(std::string(time) + " " + l.what + " " + l.detail);
  }
  return out;
}

// A set goes out and the status request reopens the port while its echo is still coming: the
// rest of the echo after the reopen is ours, not a fragment from the radio.
TEST(CivTraceReader, TheRestOfOurEchoAfterAReopenIsOurs) {
  const char* set = "FE FE 28 02 05 00 00 04 07 FD";
  struct Case {
    const char* what;
    std::size_t before;              // bytes of the echo in before the close
    std::vector<const char*> after;  // chunks received after the reopen, 0.01 s apart
    std::vector<std::string> lines;  // from the reopen on
  } cases[] = {
      {"the end byte alone",
       9,
       {"FD", "FE FE 28 02 03 FD"},
       {"1.090 echo FD  end of our own frame, cut by the reopen",
        "1.100 echo FE FE 28 02 03 FD  read frequency"}},
      {"the rest in two chunks, the radio's ok behind it",
       7,
       {"04", "07 FD FE FE 02 28 FB FD"},
       {"1.090 echo 04 07 FD  end of our own frame, cut by the reopen",
        "1.100 from radio FE FE 02 28 FB FD  ok (FB) to set frequency 7040 kHz in 0.1 s"}},
      {"something else in its place",
       9,
       {"FE FE 02 28 FB FD"},
       {"1.090 from radio FE FE 02 28 FB FD  ok (FB) to set frequency 7040 kHz in 0.09 s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CivTraceReader reader;
    std::vector<TraceLine> out;
    reader.sent(1.0, bytes(set), out);
    reader.received(1.08, bytes(set).substr(0, c.before), out);
    reader.closed(1.085, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].what, "echo");
    out.clear();
    double t = 1.09;
    for (const char* chunk : c.after) {
      reader.received(t, bytes(chunk), out);
      t += 0.01;
    }
    reader.quiet(t + 1, out);
    EXPECT_EQ(texts(out), c.lines);
  }
}

// Noise waits for the line to be quiet 20 ms, then is written with the time of its first byte;
// bytes ahead of a frame carry their own time, not the frame's.
TEST(CivTraceReader, StrayBytesAreWrittenOnAQuietLineWithTheirOwnTime) {
  CivTraceReader reader;
  std::vector<TraceLine> out;
  reader.received(5.0, bytes("13"), out);
  reader.received(5.015, bytes("37"), out);
  EXPECT_DOUBLE_EQ(reader.quietAt(), 5.035);
  reader.quiet(5.034, out);
  EXPECT_TRUE(out.empty()) << "the line has not been quiet long enough";
  reader.quiet(5.035, out);
  EXPECT_EQ(texts(out), std::vector<std::string>{"5.000 from radio 13 37  fragment"});
  EXPECT_EQ(reader.quietAt(), std::numeric_limits<double>::infinity());

  out.clear();
  reader.received(6.0, bytes("55"), out);
  reader.received(6.1, bytes("66"), out);  // after a quiet line: a run of its own
  reader.received(6.11, bytes("FE FE 00 28 00 00 00 04 07"), out);
  EXPECT_EQ(reader.quietAt(), std::numeric_limits<double>::infinity()) << "a frame has begun";
  reader.received(6.12, bytes("FD"), out);
  EXPECT_EQ(texts(out), (std::vector<std::string>{
                            "6.000 from radio 55  fragment",
                            "6.100 from radio 66  fragment",
                            "6.120 from radio FE FE 00 28 00 00 00 04 07 FD  transceive "
                            "frequency 7040 kHz",
                        }));
}

CivFrame frameOf(const char* hex) { return splitBus(bytesOfHex(hex).value()).at(0).frame; }

// A radio answers within the window, its edge included; a request is given up only once it has
// waited longer.
TEST(RequestPairing, AnAnswerAtTheEdgeOfTheWindowIsStillPaired) {
  const CivFrame read = frameOf("FE FE 28 02 03 FD");
  const CivFrame reply = frameOf("FE FE 02 28 03 00 05 25 14 FD");
  const CivFrame set = frameOf("FE FE 28 02 05 00 00 04 07 FD");
  const CivFrame ok = frameOf("FE FE 02 28 FB FD");
  struct Case {
    CivFrame request, answer;
    double after;
    bool paired;
  } cases[] = {
      {read, reply, 0.5, true},
      {read, reply, RequestPairing::window, true},
      {read, reply, RequestPairing::window + 0.001, false},
      {set, ok, RequestPairing::window, true},
      {set, ok, RequestPairing::window + 0.001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describeFrame(c.request) + " answered after " + std::to_string(c.after));
    RequestPairing pairing;
    EXPECT_TRUE(pairing.sent(c.request, 10.0).empty());
    std::vector<RequestPairing::Unanswered> givenUp;
    std::optional<RequestPairing::Answered> pair =
        pairing.answered(c.answer, 10.0 + c.after, &givenUp);
    EXPECT_EQ(pair.has_value(), c.paired);
    EXPECT_EQ(givenUp.size(), c.paired ? 0u : 1u);
    if (pair) {
      EXPECT_DOUBLE_EQ(pair->took, c.after);
    }
  }
}

TEST(RequestPairing, AWaitingCommandIsGivenUpOnlyAfterTheWindow) {
  RequestPairing pairing;
  pairing.sent(frameOf("FE FE 28 02 05 00 00 04 07 FD"), 10.0);
  EXPECT_TRUE(pairing.giveUpReads(10.0 + RequestPairing::window).empty());
  std::vector<RequestPairing::Unanswered> given =
      pairing.giveUpReads(10.0 + RequestPairing::window + 0.001);
  ASSERT_EQ(given.size(), 1u);
  EXPECT_EQ(unansweredText(given[0]), "set frequency 7040 kHz: no reply in 1.001 s");
}

// A transmitter stuck on the preamble must not make one endless trace line.
TEST(CivTraceReader, ALongRunOfPreamblesGivesBoundedLinesAndTheFrameAfterIt) {
  CivTraceReader reader;
  std::vector<TraceLine> lines;
  const std::string run(64 * 1024, '\xFE');
  for (int i = 0; i < 32; ++i) reader.received(1.0 + i, run, lines);  // 2 MB
  reader.received(40.0, bytesOfHex("FE FE 00 28 00 00 40 07 07 FD").value(), lines);
  ASSERT_FALSE(lines.empty());
  for (const TraceLine& line : lines)
    ASSERT_LE(line.detail.size(), 3 * (maxStrayPiece + maxFrameBody + 4) + 40);
  EXPECT_TRUE(lines.back().detail.ends_with("transceive frequency 7074 kHz"))
      << lines.back().detail;
}

// The radio the profile names is the radio: its frames are paired and named without "another
// address"; the radio at 28h is then another one.
TEST(CivTraceReader, TheRadioIsTheOneAtTheAddressItIsGiven) {
  struct Case {
    std::uint8_t radio;
    const char* reply;
    const char* says;
  } cases[] = {
      {0x2C, "FE FE 02 2C 03 00 05 25 14 00 FD", "reply frequency 14250.5 kHz in 0.1 s"},
      {0x28, "FE FE 02 28 03 00 05 25 14 FD", "reply frequency 14250.5 kHz in 0.1 s"},
      {0x2C, "FE FE 02 28 03 00 05 25 14 FD", "from another address 28h: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    CivTraceReader reader;
    reader.setRadio(c.radio);
    std::vector<TraceLine> lines;
    std::string to = c.radio == 0x2C ? "FE FE 2C 02 03 FD" : "FE FE 28 02 03 FD";
    reader.sent(1.0, bytesOfHex(to).value(), lines);
    reader.received(1.1, bytesOfHex(c.reply).value(), lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().detail.find(c.says), std::string::npos) << lines.back().detail;
  }
}

}  // namespace
}  // namespace orvex
