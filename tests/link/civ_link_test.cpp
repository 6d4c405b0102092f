// The status request, its two reply handlers and the setters, on the in-memory line.

#include "link/civ_link.h"

#include <gtest/gtest.h>

#include "support/radio_peer.h"
#include "support/scenario.h"

namespace orvex::testing {
namespace {

const std::string k14250_5 = std::string("\x00\x05\x25\x14", 4);

struct Rig {
  Rig() : record(vp.platform()), services(record), civ(services) {
    settings = Settings{1, 2, 1, 1, 2};
    civ.openControllerPort();
    services.recovery.install();
  }
  MemoryLine& line() { return vp.ports.line(1); }
  std::vector<std::string> frames() {
    std::vector<std::string> out;
    for (const std::string& f : line().sentFrames()) out.push_back(hex(f));
    return out;
  }

  VirtualPlatform vp;
  Platform record;
  Services services;
  Settings& settings = services.settings;
  RadioStatus& status = services.status;
  LoadingFlags& flags = services.flags;
  CivLink civ;
};

struct Link : ::testing::Test, Rig {};

TEST_F(Link, EveryFrameIsPreambleAddressesCommandDataEnd) {
  const std::uint8_t one[] = {0x01};
  const std::uint8_t freq[] = {0x00, 0x05, 0x25, 0x14};
  civ.sendFrame(0x09);
  civ.sendFrame(0x07, one);
  civ.sendFrame(0x05, freq);
  EXPECT_EQ(frames(), (std::vector<std::string>{"FE FE 28 02 09 FD", "FE FE 28 02 07 01 FD",
                                                "FE FE 28 02 05 00 05 25 14 FD"}));
}

TEST_F(Link, StatusRequestReadsFrequencyAndModeThroughTheEcho) {
  ReplyingRadio radio(k14250_5, 1);
  line().setPeer(&radio);
  civ.requestStatus();
  EXPECT_EQ(status.frequencyText, " 14250.5 KHz");
  EXPECT_EQ(status.modeText, "USB ");
  EXPECT_EQ(frames(), (std::vector<std::string>{"FE FE 28 02 03 FD", "FE FE 28 02 04 FD"}));
  EXPECT_EQ(vp.console.rows(0)[24], std::string(80, ' ')) << "the mode handler cleared the window";
  EXPECT_FALSE(vp.serial.receiveIsOn(1)) << "each attachment served its one reply";
  EXPECT_EQ(line().opens(), 2) << "the request reopened the channel";
}

TEST_F(Link, TimingOfARequestWithAndWithoutReplies) {
  // Silent radio, no echo: each half lasts 0.1 s.
  line().setEcho(false);
  status.frequencyText = " 7000 KHz";
  status.modeText = "CW  ";
  civ.requestStatus();
  EXPECT_DOUBLE_EQ(vp.clock.now(), 0.2);
  EXPECT_EQ(status.frequencyText, " 7000 KHz") << "nothing came back: the texts keep their values";
  EXPECT_EQ(status.modeText, "CW  ");
  EXPECT_EQ(vp.console.rows(0)[24].substr(27, 23), "** REQUESTING STATUS **");
  EXPECT_TRUE(vp.serial.receiveIsOn(1)) << "the mode handler stays armed";

  // With the echo, each handler's own 0.2 s wait runs from the first byte.
  Rig other;
  other.civ.requestStatus();
  double firstEchoByte = 1.0 / 120 + 0.2;  // 0.2 s + the first frame's first byte
  EXPECT_NEAR(other.vp.clock.now(), 2 * firstEchoByte, 1e-9);
  EXPECT_EQ(other.status.frequencyText, " NONE") << "an echo without reply is no reply";
  EXPECT_EQ(other.status.modeText, " NONE") << "never the request's own command byte as RTTY";
}

TEST_F(Link, DisabledStatusCheckingSendsNothing) {
  status.statusCheckingDisabled = true;
  civ.requestStatus();
  EXPECT_TRUE(line().sent().empty());
  EXPECT_EQ(vp.clock.now(), 0.0);
}

TEST_F(Link, ALateReplyIsReadByTheArmedModeHandlerLater) {
  line().setEcho(false);
  ReplyingRadio radio(k14250_5, 3, 1.0);  // answers a second after each request
  line().setPeer(&radio);
  civ.requestStatus();
  EXPECT_EQ(status.modeText, "");
  EXPECT_TRUE(vp.serial.receiveIsOn(1));
  // The main loop's passes serve the event when the late bytes come in.
  while (vp.clock.now() < 3.0) vp.pollPoint.wait(vp.clock.now() + 0.5, WaitFor::Time);
  // The late block holds both replies; the armed mode handler finds its own.
  EXPECT_EQ(status.modeText, "CW  ");
  EXPECT_FALSE(vp.serial.receiveIsOn(1));
}

// A reply still arriving when the handler's wait ends is read on only while the line is not quiet
// for long; one that is still incomplete then is no reply, and the panel keeps its texts.
TEST(LinkReplies, AReplyCutShortIsReadOnOrLeftAlone) {
  const std::string freqHeader("\xFE\xFE\x02\x28\x03", 5);
  const std::string modeHeader("\xFE\xFE\x02\x28\x04", 5);
  struct Case {
    const char* what;
    std::string first;  // sent at once after the request
    std::string rest;   // sent `gap` seconds after `first`
    double gap;
    const char* frequencyText;
    const char* modeText;
  };
  const Case cases[] = {
      // Three data bytes long before the end of the wait, the last one and FD well after it.
      {"the rest comes after a long quiet", freqHeader + std::string("\x00\x00\x04", 3),
       std::string("\x07\xFD", 2), 0.205, " 3573 KHz", "FM  "},
      {"the data comes after the read", freqHeader, std::string("\x00\x05\x25\x14\xFD", 5), 0.5,
       " 3573 KHz", "FM  "},
      {"all the data but no end byte yet", freqHeader + std::string("\x00\x05\x25\x14", 4),
       std::string("\xFD", 1), 0.5, " 3573 KHz", "FM  "},
      {"a mode reply without its data", modeHeader, std::string("\x03\x01\xFD", 3), 0.5,
       " 3573 KHz", "LSB "},
      {"a mode reply whose filter byte comes after a long quiet",
       modeHeader + std::string("\x03", 1), std::string("\x01\xFD", 2), 0.205, " 3573 KHz", "LSB "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.line().setEcho(false);
    rig.status.frequencyText = " 3573 KHz";
    rig.status.modeText = "LSB ";
    const bool forMode = c.first.compare(0, 5, modeHeader) == 0;
    // A whole reply for the other read, the cut one for this.
    FunctionPeer peer([&](std::uint8_t b, double t, MemoryLine& l) {
      if (b == 0x03 && !forMode) {
        l.transmit(c.first, t + 0.01);
        l.transmit(c.rest, t + 0.01 + c.gap);
      } else if (b == 0x04 && forMode) {
        l.transmit(c.first, t + 0.01);
        l.transmit(c.rest, t + 0.01 + c.gap);
      } else if (b == 0x04) {
        l.transmit(std::string("\xFE\xFE\x02\x28\x04\x05\x01\xFD", 8), t + 0.01);
      }
    });
    rig.line().setPeer(&peer);
    rig.civ.requestStatus();
    // Late bytes are served in the main loop by the handler the request left armed.
    while (rig.vp.clock.now() < 2.0) rig.vp.pollPoint.wait(rig.vp.clock.now() + 0.5, WaitFor::Time);
    EXPECT_EQ(rig.status.frequencyText, c.frequencyText);
    EXPECT_EQ(rig.status.modeText, c.modeText);
  }
}

TEST_F(Link, OfTwoFrequencyRepliesInOneBlockTheFirstIsTaken) {
  line().setEcho(false);
  FunctionPeer peer([](std::uint8_t b, double t, MemoryLine& l) {
    if (b == 0xFD)
      l.transmit(std::string("\xFE\xFE\x02\x28\x03\x00\x05\x25\x14\xFD"
                             "\xFE\xFE\x02\x28\x03\x00\x00\x04\x07\xFD",
                             20),
                 t);
  });
  line().setPeer(&peer);
  civ.requestStatus();
  EXPECT_EQ(status.frequencyText, " 14250.5 KHz");
}

TEST_F(Link, TheSenderRefusesAFrameThatCannotTravelWhole) {
  const std::uint8_t endInData[] = {0x00, 0xFD, 0x25, 0x14};
  EXPECT_THROW(civ.sendFrame(civ::SetFrequency, endInData), std::invalid_argument);
  EXPECT_TRUE(line().sent().empty());
}

TEST_F(Link, SelectMemoryFullFormAndChannelOnlyForm) {
  ReplyingRadio radio(k14250_5, 1);
  line().setPeer(&radio);
  line().setEcho(false);
  civ.selectMemory(26);
  EXPECT_EQ(frames(), (std::vector<std::string>{"FE FE 28 02 08 26 FD", "FE FE 28 02 08 FD",
                                                "FE FE 28 02 03 FD", "FE FE 28 02 04 FD"}));
  const std::vector<SentByte>& sent = line().sent();
  EXPECT_NEAR(sent.at(7).time - sent.at(0).time, 0.2, 1e-9)
      << "the memory-mode frame goes out 0.2 s after the channel frame";
  EXPECT_EQ(status.selectedMemory, 26);
  EXPECT_EQ(status.sourceText, "MEMORY ");
  EXPECT_EQ(status.frequencyText, " 14250.5 KHz");

  bool* loadingFlags[] = {&flags.manualLoadActive, &flags.memoryStepActive, &flags.directoryOpen};
  for (bool* flag : loadingFlags) {
    line().clearSent();
    status.sourceText = "VFO 'A '";
    FlagRaised raised(*flag);
    civ.selectMemory(9);
    EXPECT_EQ(frames(), (std::vector<std::string>{"FE FE 28 02 08 09 FD"}));
    EXPECT_EQ(status.selectedMemory, 9);
    EXPECT_EQ(status.sourceText, "VFO 'A '");
  }
}

TEST_F(Link, SelectMemoryWithStatusCheckingOffEmptiesBothTexts) {
  status.statusCheckingDisabled = true;
  status.frequencyText = " 7040 KHz";
  status.modeText = "CW  ";
  civ.selectMemory(3);
  EXPECT_EQ(frames(), (std::vector<std::string>{"FE FE 28 02 08 03 FD", "FE FE 28 02 08 FD"}));
  EXPECT_EQ(status.frequencyText, "");
  EXPECT_EQ(status.modeText, "");
  EXPECT_EQ(status.sourceText, "MEMORY ");
}

TEST_F(Link, GarbageAndUnsolicitedFramesDoNotDisturbTheReply) {
  ReplyingRadio radio(k14250_5, 0);
  line().setPeer(&radio);
  line().transmit(std::string("\x13\x37\xFE\xFE\x00\x28\x00\x00\x00\x50\x03\xFD", 12), 0.0);
  civ.requestStatus();
  EXPECT_EQ(status.frequencyText, " 14250.5 KHz");
  EXPECT_EQ(status.modeText, "LSB ");
}

TEST_F(Link, SettersRefreshUnlessALoadingFlagIsSet) {
  civ.setFrequency("14250.5");
  EXPECT_EQ(frames(), (std::vector<std::string>{"FE FE 28 02 05 00 05 25 14 FD",
                                                "FE FE 28 02 03 FD", "FE FE 28 02 04 FD"}));
  line().clearSent();
  flags.directoryOpen = true;
  civ.setMode(civ.modeFromLetter('C'));
  EXPECT_EQ(frames(), (std::vector<std::string>{"FE FE 28 02 06 03 FD"}));
  EXPECT_EQ(status.modeText, "CW  ") << "the new mode shows before any reply";
  line().clearSent();
  flags.directoryOpen = false;
  flags.manualLoadActive = true;
  civ.setFrequency("7050");
  EXPECT_EQ(frames(), (std::vector<std::string>{"FE FE 28 02 05 00 00 05 07 FD"}));
  line().clearSent();
  civ.setFrequency("100000");
  EXPECT_TRUE(line().sent().empty()) << "a value beyond eight digits never becomes a frame";
}

}  // namespace
}  // namespace orvex::testing

namespace orvex::testing {
namespace {

// The simulated transceiver, in process: what the link sets is what it reads back.
TEST_F(Link, TheSimulatedRadioTakesTheSettersAndAnswersTheRequest) {
  RadioPeer radio;
  line().setPeer(&radio);
  civ.setFrequency("7040.5");
  EXPECT_EQ(radio.model.working().hz, 7040500u);
  EXPECT_EQ(status.frequencyText, " 7040.5 KHz");
  civ.setMode(civ.modeFromLetter('C'));
  EXPECT_EQ(status.modeText, "CW  ");

  // Turning the dial makes the radio broadcast; the next request reads the new frequency.
  radio.dialTurned(7041000, vp.clock.now(), line());
  civ.requestStatus();
  EXPECT_EQ(status.frequencyText, " 7041 KHz");
}

}  // namespace
}  // namespace orvex::testing

namespace orvex::testing {
namespace {

constexpr double kByte = 1.0 / 120;

// When the frequency handler's 0.2 s wait ends, for a request whose end byte the radio heard at
// `heard`: the handler ran at the first byte of the request's echo.
double waitEndsFor(double heard) { return heard - 5 * kByte + 0.2; }

// The simulated radio, its replies timed to straddle the end of the handler's wait: the bytes
// ahead of `position` are in when the wait ends, the byte at `position` crosses the line just
// after it and is handed over `gap` late, with the bytes behind it.
struct StraddlingRadio : SerialPeer {
  StraddlingRadio(std::size_t position, double gap) {
    radio::RadioOptions& options = radio.model.options();
    options.holdAt = position;
    options.holdFor = gap;
    radio.model.vfo(radio::Vfo::A) = {7040000, 3, 1};
    this->position = position;
  }
  void hear(std::uint8_t byte, double time, MemoryLine& line) override {
    if (byte == 0xFD) {
      radio::RadioOptions& options = radio.model.options();
      double start = waitEndsFor(time) - (static_cast<double>(position) + 0.5) * kByte;
      options.lateBy = start - time - options.replyDelay;
    }
    radio.hear(byte, time, line);
  }
  RadioPeer radio;
  std::size_t position = 0;
};

// A reply still arriving when the wait ends is read to its end byte through gaps of up to 40 ms
// before any of its bytes, header, data or end byte, and the handler returns as that byte comes.
TEST(LinkReplies, AReplyHandedOverLateIsReadToItsEndByte) {
  for (std::size_t position = 1; position <= 9; ++position) {  // 9: the end byte
    for (double gap : {0.0, 0.010, 0.020, 0.030, 0.040}) {
      SCOPED_TRACE("byte " + std::to_string(position) + " held " + std::to_string(gap) + " s");
      Rig rig;
      rig.status.frequencyText = " 3573 KHz";
      rig.status.modeText = "LSB ";
      StraddlingRadio radio(position, gap);
      rig.line().setPeer(&radio);
      rig.civ.requestStatus();
      EXPECT_EQ(rig.status.frequencyText, " 7040 KHz");
      EXPECT_EQ(rig.status.modeText, "CW  ");  // its reply of 8 bytes straddles the wait as well

      // The mode request leaves as the frequency reply's end byte is in.
      const std::vector<SentByte>& sent = rig.line().sent();
      ASSERT_GE(sent.size(), 7u);
      double waitEnds = waitEndsFor(sent[5].time);
      double start = waitEnds - (static_cast<double>(position) + 0.5) * kByte;
      double endByteIn = std::max(start + 10 * kByte, start + (position + 1) * kByte + gap);
      EXPECT_NEAR(sent[6].time - kByte, endByteIn, 1e-6);
    }
  }
}

// Where the reading on stops: at a preamble inside the reply, once the line has been quiet for
// 40 ms plus the line time of the bytes still missing, and 0.1 s after the wait at the latest.
TEST(LinkReplies, ReadingOnStopsWhereTheReplyCannotCome) {
  const std::string header("\xFE\xFE\x02\x28\x03", 5);
  const std::string two("\x00\x00", 2);
  const std::string announcement("\xFE\xFE\x00\x28\x00\x00\x00\x04\x07\xFD", 10);
  struct Piece {
    std::string bytes;
    double after;        // seconds after the end of the wait
    bool burst = false;  // handed over all at once, else paced at the line's rate
  };
  struct Case {
    const char* what;
    std::vector<Piece> pieces;  // each sent at its time
    double stopsAfter;          // when the handler returns, after the end of the wait
    const char* frequencyText;
  } cases[] = {
      // Header and two data bytes in half a byte's time before the wait ends: three missing.
      {"quiet after a cut reply", {{header + two, -6.5 * kByte}}, 0.040 + 2.5 * kByte, " 3573 KHz"},
      {"a preamble inside the reply",
       {{header + two, -6.5 * kByte}, {announcement, 0.010}},
       0.010,
       " 3573 KHz"},
      {"cut by a later reply handed over whole",
       {{header + two, -6.5 * kByte},
        {header + std::string("\x00\x00\x04\x07\xFD", 5), 0.010, true}},
       0.010,
       " 7040 KHz"},
      // A byte every 30 ms and never an end byte.
      {"bytes that never end",
       {{header, -4.5 * kByte}, {"\x01", 0.022}, {"\x02", 0.052}, {"\x03", 0.082}, {"\x04", 0.112}},
       0.100,
       " 3573 KHz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.status.frequencyText = " 3573 KHz";
    double waitEnds = 0;
    FunctionPeer peer([&](std::uint8_t b, double t, MemoryLine& l) {
      if (b != 0xFD || waitEnds > 0) return;
      waitEnds = waitEndsFor(t);
      for (const Piece& p : c.pieces) {
        if (p.burst)
          l.burst(p.bytes, waitEnds + p.after);
        else
          l.transmit(p.bytes, waitEnds + p.after - kByte);
      }
    });
    rig.line().setPeer(&peer);
    rig.civ.requestStatus();
    EXPECT_EQ(rig.status.frequencyText, c.frequencyText);
    const std::vector<SentByte>& sent = rig.line().sent();
    ASSERT_GE(sent.size(), 7u);
    EXPECT_NEAR(sent[6].time - kByte - waitEnds, c.stopsAfter, 1e-6);
  }
}

}  // namespace
}  // namespace orvex::testing
