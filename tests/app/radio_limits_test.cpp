// The limits that follow the radio's profile: the ranges F, L and the directory accept, the
// memory channels and their wrap, and a radio without RTTY.

#include "panel/panel_fixture.h"

namespace orvex::testing {
namespace {

// A radio at 28h, so only the limits differ from the default: ten channels, two ranges, no RTTY.
const char kSmallRadio[] =
    "address=28 bytes=4 channels=1-10 range=30-30000,50000-54000 rtty=no model=3019\n";

// Options for the simulated radio that answer to channels=1-10 in the profile text. The two must
// agree, since the panel takes its limits from the profile while the radio behind it is built from
// these.
radio::RadioOptions tenChannels() {
  radio::RadioOptions options;
  options.channels = 10;
  return options;
}

// GoogleTest builds a new fixture for each test, so p starts with no memory selected and no frames
// sent.
struct Limits : ::testing::Test {
  Panel p{kSmallRadio, tenChannels()};
};

TEST_F(Limits, FrequencyEntryTakesEveryRangeOfTheRadioAndNothingBetween) {
  struct Case {
    const char* typed;
    const char* frame;  // nullptr: refused with the error tone
  } cases[] = {
      {"30", "FE FE 28 02 05 00 00 03 00 FD"},
      {"50100", "FE FE 28 02 05 00 00 10 50 FD"},
      {"54000", "FE FE 28 02 05 00 00 00 54 FD"},
      {"29.99", nullptr},
      {"30000.01", nullptr},
      {"49999.99", nullptr},
      {"54000.01", nullptr},
  };
  for (const Case& c : cases) {
    // A panel of its own for each case, so that frames or tones left by the case before cannot
    // satisfy this one.
    Panel t{kSmallRadio, tenChannels()};
    t.press(std::string("F") + c.typed + "\r");
    if (c.frame) {
      ASSERT_FALSE(t.frameBytes().empty()) << c.typed;
      // The frequency goes out as pairs of decimal digits, lowest pair first: 50100 kHz is 50 100
      // 000 Hz, the pairs 50 10 00 00, sent as 00 00 10 50. Read requests may follow, so the first
      // frame alone is compared.
      EXPECT_EQ(t.frameBytes()[0], c.frame) << c.typed;
    } else {
      EXPECT_TRUE(t.frames().empty()) << c.typed;
      EXPECT_EQ(t.toneHertz().back(), kErrorTone) << c.typed;
    }
  }
}

TEST_F(Limits, ChannelsStopAtTheRadiosLastAndTheStepsWrapThere) {
  p.press("S11\r");
  EXPECT_TRUE(p.frames().empty());
  EXPECT_EQ(p.toneHertz().back(), kErrorTone);
  // No second S is typed: the refused 11 leaves the channel question open, and 10 answers it.
  p.press("10\r");
  EXPECT_EQ(p.frameBytes().at(0), "FE FE 28 02 08 10 FD");
  p.s.com1().clearSent();
  p.press("U");
  EXPECT_EQ(p.frameBytes().at(0), "FE FE 28 02 08 01 FD") << "up from the last channel";
  p.s.com1().clearSent();
  p.press("D");
  EXPECT_EQ(p.frameBytes().at(0), "FE FE 28 02 08 10 FD") << "down from the first channel";

  // p has a channel selected by now, so the case with none selected needs a new panel.
  Panel fresh{kSmallRadio, tenChannels()};
  fresh.press("D");
  EXPECT_EQ(fresh.frameBytes().at(0), "FE FE 28 02 08 10 FD")
      << "none selected: down gives the last";
}

TEST_F(Limits, ManualLoadRefusesChannelsPastTheLastAndPassesOverRtty) {
  // Set directly instead of through S, which would send a frame and spoil the frame checks below.
  p.status().selectedMemory = 10;
  p.press("L");
  EXPECT_EQ(p.s.text(20, 1, 14), "NEXT MEMORY 1 ") << "the proposal wraps at the last channel";
  p.pressLater("11\r", 0.5);
  EXPECT_EQ(p.toneHertz().back(), kErrorTone);
  p.pressLater("10\r50100\rR", 1.0);
  // Channel and frequency are already answered here, yet nothing has gone out: the load sends its
  // frames once the mode is known too.
  EXPECT_TRUE(p.frames().empty()) << "R is no mode of this radio: still waiting for one";
  p.pressLater("U\r", 2.0);
  // The order matters to the radio: select the channel, set frequency and mode, then 09 writes
  // them into it.
  p.expectFrames({{"FE FE 28 02 08 10 FD"},
                  {"FE FE 28 02 05 00 00 10 50 FD"},
                  {"FE FE 28 02 06 01 FD"},
                  {"FE FE 28 02 09 FD"},
                  {kReadFrequency},
                  {kReadMode}});
}

TEST_F(Limits, RttyOnARadioWithoutItSoundsTheErrorToneAndSendsNothing) {
  p.press("MR");
  EXPECT_TRUE(p.frames().empty());
  // One beep for M and then the error tone; R gets no key beep of its own.
  EXPECT_EQ(p.toneHertz(), (std::vector<double>{kKeyBeep, kErrorTone}));
  EXPECT_TRUE(p.windowClear());
  p.press("MC");
  EXPECT_EQ(p.frameBytes().at(0), "FE FE 28 02 06 03 FD") << "the other modes go out";
}

// The directory: an entry in RTTY is tuned and loaded without its mode frame, a channel or an
// entry the radio cannot take is refused.
struct DirectoryLimits : Limits {
  // Puts the entries into the directory in memory, where slots count from 1, and opens it with T.
  // What the opening sent and sounded is dropped, so a test sees just its own keys' effects.
  void open(const std::vector<DirectoryEntry>& entries) {
    StationDirectory& directory = p.s.program.directory;
    directory.count = static_cast<int>(entries.size());
    for (int k = 1; k <= directory.count; ++k) directory.slot(k) = entries[k - 1];
    p.press("T");
    p.s.com1().clearSent();
    p.s.tones.tones.clear();
  }
};

TEST_F(DirectoryLimits, RttyEntriesGoWithoutTheirModeFrame) {
  open({{"RTTY NET", "14085", "RTTY"}, {"SIX", "50125", "USB"}});
  p.press("1\r");
  p.expectFrames({{"FE FE 28 02 05 00 50 08 14 FD"}}, "tuned to the RTTY entry");
  p.s.com1().clearSent();
  // L, then entry 1, then channel 10. The write frame 09 still follows although the mode frame is
  // left out.
  p.press("L\r1\r10\r");
  p.expectFrames(
      {{"FE FE 28 02 08 10 FD"}, {"FE FE 28 02 05 00 50 08 14 FD"}, {"FE FE 28 02 09 FD"}},
      "loaded into the last channel");
  p.s.com1().clearSent();
  p.press("2\r");
  p.expectFrames({{"FE FE 28 02 05 00 50 12 50 FD"}, {"FE FE 28 02 06 01 FD"}},
                 "an entry in the second range");
}

TEST_F(DirectoryLimits, LoadsStopAtTheRadiosLastChannel) {
  // All twelve are CW between 7001 and 7012 kHz, which this radio accepts, so a refusal can come
  // from the channel numbers alone.
  std::vector<DirectoryEntry> entries;
  for (int k = 1; k <= 12; ++k)
    entries.push_back({"E" + std::to_string(k), std::to_string(7000 + k), "CW"});
  open(entries);
  p.press("L\r1\r11\r");
  EXPECT_TRUE(p.frames().empty());
  EXPECT_EQ(p.toneHertz().back(), kErrorTone);
  // Escape leaves the pending channel question, so that B is taken as a command; clearing the
  // tones keeps L's error tone out of the next check.
  p.press("\x1b");
  p.s.tones.tones.clear();
  // Eleven entries are more than ten channels: the ending is asked again.
  p.press("B\r1\r11\r");
  EXPECT_EQ(p.toneHertz().back(), kErrorTone);
  // 10 answers the repeated question for the ending. Ten entries from channel 2 would end at 2 + 9
  // = 11, so the start is refused; from channel 1 they end at 10.
  p.press("10\r2\r");
  EXPECT_EQ(p.toneHertz().back(), kErrorTone) << "ten entries from channel 2 pass the last";
  p.press("1\r");
  std::vector<std::string> sent = p.frameBytes();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[sent.size() - 2], "FE FE 28 02 09 FD");
  // Each entry takes four frames (channel, frequency, mode, write), and one more selects channel 1
  // at the end: 41.
  EXPECT_EQ(sent.size(), 10u * 4 + 1);
  EXPECT_EQ(sent.back(), "FE FE 28 02 08 01 FD") << "back to the first channel";
}

}  // namespace
}  // namespace orvex::testing
