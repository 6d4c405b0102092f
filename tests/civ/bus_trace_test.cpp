#include "civ/bus_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvex {
namespace {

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

}  // namespace
}  // namespace orvex
