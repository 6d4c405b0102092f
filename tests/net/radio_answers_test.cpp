// What the clients sharing the radio are told, on virtual time: reads from the record of the
// radio's last reports whatever the panel shows at that moment, sets answered with what the
// radio did, a radio out of reach answered at once without taking the operator's screen, the
// keyboard served between sets, and a panel row that keeps nothing of an older text.

#include <gtest/gtest.h>

#include "net/shared_fixture.h"

namespace orvex::testing {
namespace {

struct Answers : Shared {
  // Lines a client sends every `every` seconds from `from` to `to`.
  static void poll(MemoryClient& c, const std::string& line, double from, double to, double every) {
    for (double t = from; t < to; t += every) c.send(line, t);
  }
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      out.push_back(text.substr(at, end - at));
    return out;
  }
  std::vector<std::string> rows(int first, int last) const {
    std::vector<std::string> out;
    for (int r = first; r <= last; ++r) out.push_back(s.row(r));
    return out;
  }
};

struct RadioAnswers : ::testing::Test, Answers {};

TEST_F(RadioAnswers, APollDuringARequestInFlightReadsTheLastReportToTheHertz) {
  radio.model.vfo(radio::Vfo::A) = {14074055, 4, 1};
  press("R");
  ASSERT_EQ(s.text(25, 1, 24), " VFO FREQ-> 14074.05 KHz");
  // A client asks every 10 ms through three more requests, the reply handlers blanking the
  // panel's texts while they read.
  MemoryClient c = net.connect(start + 0.5);
  poll(c, "f\nm\n", start + 0.5, start + 3.5, 0.01);
  press("R", 0.6);
  press("R", 0.8);
  press("R", 0.8);
  s.run();
  std::vector<std::string> got = lines(c.take());
  ASSERT_EQ(got.size(), 900u);
  for (std::size_t i = 0; i < got.size(); i += 3) {
    ASSERT_EQ(got[i], "14074055") << "answer " << i;
    ASSERT_EQ(got[i + 1], "RTTY") << "answer " << i;
    ASSERT_EQ(got[i + 2], "500") << "answer " << i;
  }
}

TEST_F(RadioAnswers, WithStatusCheckingOffReadsGiveWhatTheSetsFramesCarried) {
  const struct {
    const char* what;
    const char* keys;     // after #
    const char* client;   // a client's set after the keys, if any
    const char* answers;  // to "f" and "m"
  } cases[] = {
      {"checking just turned off", "", nullptr, "14250500\nUSB\n2400\n"},
      {"a client's frequency", "", "F 14074055\n", "14074055\nUSB\n2400\n"},
      {"a typed frequency, not rounded down", "F2048.14\r", nullptr, "2048140\nUSB\n2400\n"},
      {"a mode picked with M", "MC", nullptr, "14250500\nCW\n500\n"},
      {"a client's mode", "", "M RTTY 0\n", "14250500\nRTTY\n500\n"},
      {"the directory's tuning", "T1\rQ\r", nullptr, "3950000\nLSB\n2400\n"},
  };
  for (const auto& c : cases) {
    Answers t;
    t.press("#");
    if (*c.keys) t.press(c.keys);
    if (c.client) {
      EXPECT_EQ(t.ask(c.client, t.start + 5), "RPRT 0\n") << c.what;
    }
    EXPECT_EQ(t.ask("f\nm\n", t.start + 10), c.answers) << c.what;
  }
}

TEST_F(RadioAnswers, ATransceiveFrameKeepsItsExactHertz) {
  radio.dialTurned(7074015, start, s.com1());
  s.run();
  EXPECT_EQ(s.text(25, 1, 24), " VFO FREQ-> 7074.015 KHz");
  radio.dialTurned(14074055, start + 1, s.com1());
  s.run();
  EXPECT_EQ(s.text(25, 1, 24), " VFO FREQ-> 14074.05 KHz");
  EXPECT_EQ(ask("f\n", start + 2), "14074055\n");
}

TEST_F(RadioAnswers, ASideIsReadFromItsOwnReports) {
  radio.model.vfo(radio::Vfo::B) = {3573000, 0, 1};
  press("VA");
  EXPECT_EQ(ask("v\nf\n", start + 1), "VFOA\n14250500\n");
  press("VB");
  EXPECT_EQ(ask("v\nf\nm\n", start + 1), "VFOB\n3573000\nLSB\n2400\n");
  // I copies the channel to the VFO: the radio works on the VFO it was last on.
  press("S3\r");
  EXPECT_EQ(ask("v\n", start + 1), "MEM\n");
  press("I");
  EXPECT_EQ(ask("v\n", start + 1), "VFOB\n");
}

TEST_F(RadioAnswers, ARefusedSetIsAnsweredAsRejected) {
  // A link that does not echo the program's frames (the radio's own USB port): on this echoing
  // line the refusal and the echo of the read frame that follows the set at once share their
  // times, and come interleaved as after a collision.
  s.com1().setEcho(false);
  radio.model.options().locked = true;
  for (const char* line : {"F 7020000\n", "M CW 0\n"})
    EXPECT_EQ(ask(line, start), "RPRT -9\n") << line;
  EXPECT_EQ(ask("f\nm\n", start + 1), "14250500\nUSB\n2400\n");
  // The same sets to a radio that takes them.
  radio.model.options().locked = false;
  for (const char* line : {"F 7020000\n", "M CW 0\n"})
    EXPECT_EQ(ask(line, start + 2), "RPRT 0\n") << line;
}

TEST_F(RadioAnswers, ASetWhoseStatusRequestGetsNoReplyTimesOutAndReadsKeepTheLastReport) {
  radio.model.options().silent = true;
  EXPECT_EQ(ask("F 7020000\nf\n", start), "RPRT -5\n14250500\n");
  // The set went out all the same.
  EXPECT_EQ(radio.model.vfo(radio::Vfo::A).hz, 7020000u);
  EXPECT_EQ(ask("V VFOB\n", start + 2), "RPRT -5\n");
  EXPECT_EQ(radio.model.activeVfo(), radio::Vfo::B);
}

TEST_F(RadioAnswers, AnUnpluggedPortIsAnsweredAtOnceAndLeavesTheOperatorsScreenAlone) {
  const std::vector<std::string> before = rows(20, 25);
  // The adapter is pulled out, and stays out.
  s.com1().unplug(start);
  s.com1().setPresent(false);
  MemoryClient c = net.connect(start + 0.1);
  c.send("F 7020000\n", start + 0.1);
  s.run();
  EXPECT_EQ(c.take(), "RPRT -5\n");
  EXPECT_LT(c.stream().lastAnswerAt - (start + 0.1), 1.0);
  EXPECT_EQ(rows(20, 25), before);
  EXPECT_EQ(toneHertz(), std::vector<double>{}) << "no error tone";
  // The operator's next command meets the fault, and while its prompt waits reads and sets are
  // answered at once.
  press("R");
  EXPECT_NE(s.row(19).find("ERROR #  68"), std::string::npos) << s.row(19);
  MemoryClient d = net.connect(start + 1);
  d.send("f\nF 7020000\n\\dump_state\n", start + 1);
  s.run();
  std::vector<std::string> got = lines(d.take());
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0], "RPRT -5");
  EXPECT_EQ(got[1], "RPRT -5");
  EXPECT_EQ(got[2], "1") << "the protocol's own answers still come";
}

TEST_F(RadioAnswers, WhileAFilesErrorPromptWaitsClientsAreAnsweredAtOnce) {
  // The directory's save meets a write-protected disk; the radio's port stays open meanwhile.
  s.program.directory.changed = true;
  s.files.inject("ORVEX.DIR", MemoryFiles::Op::Write, errnum::PermissionDenied, 1);
  press("TQ\r");
  bool prompted = false;
  for (int r = 1; r <= 25; ++r)
    prompted = prompted || s.row(r).find("Disk write protected") != std::string::npos;
  ASSERT_TRUE(prompted);
  MemoryClient c = net.connect(start + 0.5);
  c.send("f\nF 7020000\n", start + 0.5);
  pressLater("\r", 2.0);
  EXPECT_EQ(c.take(), "RPRT -5\nRPRT -5\n");
  EXPECT_LT(c.stream().lastAnswerAt, start + 1.0);
  EXPECT_EQ(radio.model.vfo(radio::Vfo::A).hz, 14250500u);
}

TEST_F(RadioAnswers, InTerminalModeTheRadiosPortIsClosedAndClientsAreAnsweredAtOnce) {
  s.com2().setEcho(false);
  press("B");
  ASSERT_EQ(s.serial.port(), 2) << "in terminal mode";
  MemoryClient c = net.connect(start + 0.5);
  c.send("f\nF 7020000\n", start + 0.5);
  pressLater("\x1b", 1.0);
  EXPECT_EQ(c.take(), "RPRT -5\nRPRT -5\n");
  EXPECT_LT(c.stream().lastAnswerAt, start + 1.0) << "answered before the mode ended";
  EXPECT_EQ(radio.model.vfo(radio::Vfo::A).hz, 14250500u);
  // Back on the radio's port, the reads are answered again.
  EXPECT_EQ(ask("f\n", start + 3), "14250500\n");
}

TEST_F(RadioAnswers, AKeyTypedWhileClientsSetBackToBackIsServedWhenTheSetEnds) {
  // Eight clients, each with a set always waiting.
  std::vector<MemoryClient> clients;
  for (int i = 0; i < 8; ++i) {
    clients.push_back(net.connect(start));
    std::string sets;
    for (int k = 0; k < 20; ++k) sets += "F " + std::to_string(7000000 + 1000 * k + i) + "\n";
    clients.back().send(sets, start);
  }
  press("F", 0.05);
  EXPECT_EQ(s.text(20, 1, 17), "FREQUENCY (KHz)? ");
  // The key beep marks when the command began: once the set under way had ended.
  ASSERT_FALSE(s.tones.tones.empty());
  EXPECT_EQ(s.tones.tones.front().hertz, kKeyBeep);
  EXPECT_LE(s.tones.tones.front().start - start, 0.8);
  EXPECT_GT(s.tones.tones.front().start - start, 0.1) << "a set was under way";
}

TEST_F(RadioAnswers, ThePanelRowKeepsNothingOfAnOlderLongerText) {
  const struct {
    std::uint32_t from, to;
    const char* row;  // columns 1 to 25
  } cases[] = {
      {14250500, 7074000, " VFO FREQ-> 7074 KHz     "},
      {10000500, 9999500, " VFO FREQ-> 9999.5 KHz   "},
  };
  for (const auto& c : cases) {
    Answers t;
    t.radio.dialTurned(c.from, t.start, t.s.com1());
    t.radio.dialTurned(c.to, t.start + 0.5, t.s.com1());
    t.s.run();
    EXPECT_EQ(t.s.text(25, 1, 25), c.row) << c.to;
    const std::size_t shown = std::string(c.row).find_last_not_of(' ') + 1;
    for (int col = 1; col <= 25; ++col) {
      auto want = col <= static_cast<int>(shown) ? attribute(0, 7) : attribute(7, 0);
      EXPECT_EQ(t.s.cell(25, col).attribute, want) << c.to << ", column " << col;
    }
  }
}

}  // namespace
}  // namespace orvex::testing
