// The radio shared with network clients, run whole on virtual time: reads from the panel with
// nothing on the bus, sets carried out by the main loop between the operator's commands, the
// panel following the radio's dial, and the clients that are cut off.

#include "app/shared_radio.h"

#include <gtest/gtest.h>

#include "net/shared_fixture.h"

namespace orvex::testing {
namespace {

struct SharedRadio : ::testing::Test, Shared {};

TEST_F(SharedRadio, ReadsComeFromThePanelWithNotAByteOnTheBus) {
  EXPECT_EQ(ask("f\nm\nv\ne\n", start), "14250500\nUSB\n2400\nVFOA\n0\n");
  EXPECT_TRUE(frames().empty()) << describe(frames());
}

TEST_F(SharedRadio, AFrequencyReadIsTheRadiosReportToTheHertz) {
  radio.model.vfo(radio::Vfo::A).hz = 14074055;
  press("R");
  EXPECT_EQ(s.text(25, 1, 24), " VFO FREQ-> 14074.05 KHz");
  EXPECT_EQ(ask("f\n", start + 1), "14074055\n");
}

TEST(SharedRadioReading, ReadsTheRecordOfReportsWhateverThePanelsTextsSay) {
  RadioStatus status;
  status.frequencyReported(14074055);
  status.modeReported(4);
  status.radioOn(RadioSide::Memory);
  status.frequencyReported(7040500);
  status.selectedMemory = 7;
  // Texts that say otherwise: blanked, typed, a source of another side.
  for (const char* text : {"", " 3500 KHz", " NONE"}) {
    status.frequencyText = text;
    status.modeText = text;
    status.sourceText = "VFO 'B '";
    RigReading r = readingOf(status);
    EXPECT_EQ(r.vfo, RigVfo::Memory) << text;
    EXPECT_EQ(r.memory, 7) << text;
    const RigSide& a = r.side(RigVfo::A);
    EXPECT_TRUE(a.reported && a.hz == 14074055 && a.mode == ModeCode::Rtty) << text;
    const RigSide& m = r.side(RigVfo::Memory);
    EXPECT_TRUE(m.reported && m.hz == 7040500 && !m.mode) << text;
    EXPECT_FALSE(r.side(RigVfo::B).reported) << text;
  }
  RigReading none = readingOf(RadioStatus{});
  EXPECT_EQ(none.vfo, RigVfo::A);
  EXPECT_FALSE(none.side(RigVfo::A).reported);
}

TEST_F(SharedRadio, ASetGoesThroughThePanelsRoutinesAndIsAnsweredWhenDone) {
  const struct {
    const char* line;
    std::vector<Expected> frames;
    const char* panel;  // row 25 from column 1
  } cases[] = {
      {"F 7040055\n",
       {{"FE FE 28 02 05 55 00 04 07 FD"}, {kReadFrequency}, {kReadMode}},
       " VFO FREQ-> 7040.055 KHz"},
      {"M PKTLSB 0\n", {{"FE FE 28 02 06 00 FD"}, {kReadFrequency}, {kReadMode}}, nullptr},
      {"V VFOB\n", {{"FE FE 28 02 07 01 FD"}, {kReadFrequency}, {kReadMode}}, nullptr},
      {"E 4\n",
       {{"FE FE 28 02 08 04 FD"}, {"FE FE 28 02 08 FD"}, {kReadFrequency}, {kReadMode}},
       nullptr},
  };
  for (const auto& c : cases) {
    Shared t;
    MemoryClient client = t.net.connect(t.start);
    client.send(c.line, t.start);
    t.s.run();
    t.expectFrames(c.frames, c.line);
    EXPECT_EQ(client.take(), "RPRT 0\n") << c.line;
    EXPECT_TRUE(t.windowClear()) << c.line;
    if (c.panel) {
      EXPECT_EQ(t.s.text(25, 1, 24), c.panel) << c.line;
    }
  }
  Shared t;
  const std::uint8_t modeOfB = t.radio.model.vfo(radio::Vfo::B).mode;
  t.ask("M PKTLSB 0\nV VFOB\n", t.start);
  EXPECT_EQ(t.radio.model.vfo(radio::Vfo::B).mode, modeOfB) << "VFO B untouched by the mode set";
  EXPECT_EQ(t.radio.model.vfo(radio::Vfo::A).mode, 0);
  EXPECT_EQ(t.s.text(25, 26, 18), " SOURCE-> VFO 'B '");
}

TEST_F(SharedRadio, TheAnswerComesOnlyOnceTheRadioHasBeenReadBack) {
  MemoryClient client = net.connect(start);
  client.send("F 7040000\nf\n", start);
  s.run();
  // The read after the set sees the set's result, not the panel before it.
  EXPECT_EQ(client.take(), "RPRT 0\n7040000\n");
  EXPECT_EQ(radio.model.vfo(radio::Vfo::A).hz, 7040000u);
}

TEST_F(SharedRadio, ASetWhileTheOperatorIsInACommandWaitsOrIsRefusedAsBusy) {
  // The operator opens the frequency prompt and answers it after `answerAfter` seconds; the set
  // comes 0.1 s after the prompt.
  const struct {
    double answerAfter;
    const char* reply;
    bool setRuns;
  } cases[] = {
      {0.2, "RPRT 0\n", true},  // back in the main loop within the client's patience
      {2.0, "RPRT -14\n", false},
  };
  for (const auto& c : cases) {
    Shared t;
    t.press("F");
    MemoryClient client = t.net.connect(t.start + 0.1);
    client.send("F 7040000\n", t.start + 0.1);
    t.pressLater("\r", c.answerAfter);
    EXPECT_EQ(client.take(), c.reply) << c.answerAfter;
    EXPECT_EQ(t.radio.model.vfo(radio::Vfo::A).hz, c.setRuns ? 7040000u : 14250500u)
        << c.answerAfter;
    if (!c.setRuns) {
      EXPECT_TRUE(t.frames().empty()) << describe(t.frames());
    }
  }
}

TEST_F(SharedRadio, ABusyRefusalNeverTouchesThePromptOnScreen) {
  press("F");
  std::string prompt = s.row(20);
  MemoryClient client = net.connect(start + 0.1);
  client.send("F 7040000\nf\n", start + 0.1);
  s.run();
  EXPECT_EQ(client.take(), "RPRT -14\n14250500\n");
  EXPECT_EQ(s.row(20), prompt);
  EXPECT_TRUE(frames().empty());
}

TEST_F(SharedRadio, ThePanelFollowsTheDialWithNotAByteSent) {
  radio.dialTurned(14251500, start, s.com1());
  s.run();
  EXPECT_EQ(s.text(25, 1, 24), " VFO FREQ-> 14251.5 KHz ");
  EXPECT_TRUE(frames().empty()) << describe(frames());
  EXPECT_EQ(ask("f\n", start + 1), "14251500\n");
}

TEST_F(SharedRadio, WithStatusCheckingOffTheDialIsNotShown) {
  press("#");
  radio.dialTurned(14251500, start + 0.5, s.com1());
  s.run();
  EXPECT_EQ(status().frequencyText, "");
  EXPECT_TRUE(frames().empty());
}

TEST_F(SharedRadio, NoMoreThanEightClientsAreServed) {
  std::vector<MemoryClient> clients;
  for (int i = 0; i < 9; ++i) clients.push_back(net.connect(start));
  for (MemoryClient& c : clients) c.send("f\n", start + 0.5);
  s.run();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(clients[i].take(), "14250500\n") << i;
  EXPECT_TRUE(clients[8].closedByProgram());
  EXPECT_EQ(clients[8].take(), "");
  // A place freed is taken by the next to come.
  clients[0].closeAt(start + 1);
  EXPECT_EQ(ask("f\n", start + 2), "14250500\n");
}

TEST_F(SharedRadio, ClientsThatSendTooMuchOrStopReadingAreCutOff) {
  const struct {
    const char* what;
    std::string bytes;
    bool reads;
  } cases[] = {
      {"a line longer than 1024 bytes", std::string(1100, 'f'), true},
      {"a long line ended at last", std::string(1100, ' ') + "f\n", true},
      {"a flood of reads",
       [] {
         std::string s;
         for (int i = 0; i < 600; ++i) s += "f\n";
         return s;
       }(),
       true},
      {"replies never read",
       [] {
         std::string s;
         for (int i = 0; i < 450; ++i) s += "\\dump_state\n";
         return s;
       }(),
       false},
  };
  for (const auto& c : cases) {
    Shared t;
    MemoryClient client = t.net.connect(t.start);
    if (!c.reads) client.stopReading();
    client.send(c.bytes, t.start);
    t.s.run();
    EXPECT_TRUE(client.closedByProgram()) << c.what;
    EXPECT_EQ(t.server().clients(), 0u) << c.what;
    // The others are served as before.
    EXPECT_EQ(t.ask("f\n", t.start + 1), "14250500\n") << c.what;
  }
}

TEST(SharedRadioLimits, TheLineLimitIsTheSameHoweverTheStreamIsCut) {
  // A read padded to a length; its line end in the same piece or a later one.
  const std::string longest = "f" + std::string(kLongestRigLine - 1, ' ');
  const struct {
    const char* what;
    std::string first;
    std::string later;  // 0.3 s afterwards
    bool answered;
  } cases[] = {
      {"1024 and LF", longest + "\n", "", true},
      {"1024 and CR LF", longest + "\r\n", "", true},
      {"1024, CR, LF later", longest + "\r", "\n", true},
      {"1024, LF later", longest, "\n", true},
      {"1025 and LF", longest + " \n", "", false},
      {"1025, LF later", longest + " ", "\n", false},
      {"1025 ending in CR, LF later", longest + " \r", "\n", false},
  };
  for (const auto& c : cases) {
    Shared t;
    MemoryClient client = t.net.connect(t.start);
    client.send(c.first, t.start);
    if (!c.later.empty()) client.send(c.later, t.start + 0.3);
    t.s.run();
    EXPECT_EQ(client.take(), c.answered ? "14250500\n" : "") << c.what;
    EXPECT_EQ(client.closedByProgram(), !c.answered) << c.what;
  }
}

TEST(SharedRadioLimits, AFloodIsAnsweredUpToTheLimitThenCutAndAPollerIsNever) {
  auto reads = [](int n) {
    std::string lines;
    for (int i = 0; i < n; ++i) lines += "f\n";
    return lines;
  };
  std::string answers;
  for (int i = 0; i < 500; ++i) answers += "14250500\n";
  {
    Shared t;  // 501 lines at once: the 500 answered go out before the cut
    MemoryClient client = t.net.connect(t.start);
    client.send(reads(501), t.start);
    t.s.run();
    EXPECT_EQ(client.take(), answers);
    EXPECT_TRUE(client.closedByProgram());
  }
  {
    Shared t;  // 400 lines a second, for five seconds: each second counts afresh
    MemoryClient client = t.net.connect(t.start);
    for (int k = 0; k < 5; ++k) client.send(reads(400), t.start + 1.1 * k);
    t.s.run();
    EXPECT_EQ(client.take().size(), 5 * 400 * std::string("14250500\n").size());
    EXPECT_FALSE(client.closedByProgram());
  }
  {
    Shared t;  // several commands on a line count one by one
    MemoryClient client = t.net.connect(t.start);
    client.send(std::string(600, 'f') + "\n", t.start);
    t.s.run();
    EXPECT_TRUE(client.closedByProgram());
  }
}

TEST_F(SharedRadio, AClientThatFloodsWhileItsSetWaitsIsCutOffBeforeTheSetRuns) {
  press("F");
  MemoryClient client = net.connect(start + 0.1);
  client.send("F 7040000\n", start + 0.1);
  client.send(std::string(9000, '\n'), start + 0.15);
  pressLater("\r", 0.2);  // back in the main loop within the client's patience
  EXPECT_TRUE(client.closedByProgram());
  EXPECT_EQ(radio.model.vfo(radio::Vfo::A).hz, 14250500u);
  EXPECT_EQ(ask("f\n", start + 2), "14250500\n") << "the others served as before";
}

TEST_F(SharedRadio, ASetForTheOtherSideSwitchesSetsAndSwitchesBack) {
  const std::uint32_t hzOfA = radio.model.vfo(radio::Vfo::A).hz;
  EXPECT_EQ(ask("F VFOB 7040000\nM Sub CW 500\n", start), "RPRT 0\nRPRT 0\n");
  EXPECT_EQ(radio.model.vfo(radio::Vfo::B).hz, 7040000u);
  EXPECT_EQ(radio.model.vfo(radio::Vfo::B).mode, static_cast<std::uint8_t>(ModeCode::Cw));
  EXPECT_EQ(radio.model.vfo(radio::Vfo::A).hz, hzOfA);
  EXPECT_EQ(s.text(25, 26, 18), " SOURCE-> VFO 'A '");
  // On the way: to B, the set, back to A.
  std::vector<std::string> selects;
  for (const std::string& f : frameBytes())
    if (f.starts_with("FE FE 28 02 07") || f.starts_with("FE FE 28 02 05")) selects.push_back(f);
  EXPECT_EQ(selects, (std::vector<std::string>{
                         "FE FE 28 02 07 01 FD", "FE FE 28 02 05 00 00 04 07 FD",
                         "FE FE 28 02 07 00 FD", "FE FE 28 02 07 01 FD", "FE FE 28 02 07 00 FD"}));
  // A set naming the side the radio is on goes out as a plain one.
  EXPECT_EQ(ask("F VFOA 7041000\n", start + 10), "RPRT 0\n");
  EXPECT_EQ(radio.model.vfo(radio::Vfo::A).hz, 7041000u);
}

TEST_F(SharedRadio, TheMemorySideReturnsToTheChannelLastSelected) {
  EXPECT_EQ(ask("E 26\nV VFOA\nV MEM\n", start), "RPRT 0\nRPRT 0\nRPRT 0\n");
  std::vector<std::string> channels;
  for (const std::string& f : frameBytes())
    if (f.starts_with("FE FE 28 02 08 ") && f != "FE FE 28 02 08 FD") channels.push_back(f);
  EXPECT_EQ(channels, (std::vector<std::string>{"FE FE 28 02 08 26 FD", "FE FE 28 02 08 26 FD"}));
  EXPECT_EQ(s.text(25, 26, 18), " SOURCE-> MEMORY  ");
}

TEST_F(SharedRadio, ASetSentJustBeforeTheClientEndsIsStillCarriedOut) {
  // As rigctld does: what arrived is done, whether or not anyone is left to hear the answer.
  press("F");
  MemoryClient client = net.connect(start + 0.1);
  client.send("F 7040000\n", start + 0.1);
  client.closeAt(start + 0.15);
  pressLater("\r", 0.2);
  EXPECT_EQ(radio.model.vfo(radio::Vfo::A).hz, 7040000u);
  EXPECT_EQ(server().clients(), 0u);
  EXPECT_EQ(ask("f\n", start + 2), "7040000\n") << "the others served as before";
}

TEST_F(SharedRadio, TheTraceNamesEachClientItsCommandsAndItsEnd) {
  s.pollPoint.trace().start(s.traceLines);
  MemoryClient first = net.connect(start);
  first.send("f\n\\get_freq\n", start);
  first.send(std::string(1100, 'f'), start + 0.5);
  MemoryClient second = net.connect(start + 1);
  second.send("q\n", start + 1);
  s.run();
  // The lines after the times: what, and the rest.
  std::vector<std::string> notes;
  for (const std::string& line : s.traceLines.lines())
    if (line.find("  client ") != std::string::npos)
      notes.push_back(line.substr(line.find("client")));
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "client      client 1 connected",
                       "client      client 1: f",
                       "client      client 1: \\get_freq",
                       "client      client 1 cut off: a line longer than 1024 bytes",
                       "client      client 2 connected",
                       "client      client 2: q",
                       "client      client 2 closed",
                   }));
}

TEST(SharedRadioQuit, QuitIsAnsweredAndEndsTheConnectionWithNothingAfterIt) {
  const struct {
    const char* lines;
    const char* reply;
  } cases[] = {
      {"q\nf\n", "RPRT 0\n"},
      {"Q\nf\n", "RPRT 0\n"},
      {"f q m\nf\n", "14250500\nRPRT 0\n"},
  };
  for (const auto& c : cases) {
    Shared t;
    MemoryClient client = t.net.connect(t.start);
    client.send(c.lines, t.start);
    t.s.run();
    EXPECT_TRUE(client.closedByProgram()) << c.lines;
    EXPECT_EQ(client.take(), c.reply) << c.lines;
  }
}

// On a radio without RTTY a client's RTTY is refused and nothing is sent; the other modes go to
// the radio's address.
TEST(SharedProfile, RttyOnARadioWithoutItIsRefused) {
  radio::RadioOptions ic735;
  ic735.address = 0x04;
  ic735.channels = 10;
  Shared t("ic735\n", ic735);
  EXPECT_EQ(t.ask("M RTTY 0\n", 200), "RPRT -1\n");
  EXPECT_TRUE(t.frames().empty());
  EXPECT_EQ(t.ask("M CW 0\n", 210), "RPRT 0\n");
  ASSERT_FALSE(t.frameBytes().empty());
  EXPECT_EQ(t.frameBytes()[0], "FE FE 04 02 06 03 FD");
  EXPECT_EQ(t.ask("E 11\n", 220), "RPRT -1\n") << "the 735 has ten channels";
}

// The protocol's facts of the radio come from its profile; the radio at 28h gives the defaults,
// so its dumps are as they were.
TEST(RigFactsOfProfile, RangesChannelsAndModelOfTheProfile) {
  RigFacts mine = rigFactsOf(defaultProfile());
  RigFacts defaults;
  EXPECT_EQ(mine.rangesHz, defaults.rangesHz);
  EXPECT_EQ(mine.lastChannel, defaults.lastChannel);
  EXPECT_EQ(mine.model, defaults.model);
  EXPECT_EQ(mine.modelName, defaults.modelName);
  RigFacts ic726 = rigFactsOf(*profileNamed("ic726"));
  EXPECT_EQ(ic726.rangesHz, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                                {500'000, 30'000'000}, {50'000'000, 54'000'000}}));
  EXPECT_EQ(ic726.model, 3015);
  EXPECT_EQ(ic726.modelName, "IC-726");
  EXPECT_EQ(rigFactsOf(*profileNamed("ic765")).lastChannel, 99);
}

}  // namespace
}  // namespace orvex::testing
