// F and M: the frequency prompt with its limits and the mode menu, run whole against a radio.

#include "panel/panel_fixture.h"

namespace orvex::testing {
namespace {

const std::string k7000 = std::string("\x00\x00\x00\x07", 4);

struct FrequencyEntry : PanelTest {};

TEST_F(FrequencyEntry, TheLimitsAreAcceptedAndValuesBeyondThemAskAgain) {
  struct Case {
    const char* typed;
    const char* frame;  // nullptr: refused
  } cases[] = {
      {"100", "FE FE 28 02 05 00 00 10 00 FD"},
      {"29999.99", "FE FE 28 02 05 90 99 99 29 FD"},
      {"99.99", nullptr},
      {"30000", nullptr},
      {"-5", nullptr},
  };
  for (const Case& c : cases) {
    Panel t;
    t.press(std::string("F") + c.typed + "\r");
    if (c.frame) {
      t.expectFrames({{c.frame, 0.0}, {kReadFrequency}, {kReadMode}}, c.typed);
      EXPECT_EQ(t.toneHertz(), std::vector<double>{kKeyBeep}) << c.typed;
      EXPECT_TRUE(t.windowClear()) << c.typed << ": back in the main loop";
    } else {
      EXPECT_TRUE(t.frames().empty()) << c.typed;
      EXPECT_EQ(t.toneHertz(), (std::vector<double>{kKeyBeep, kErrorTone})) << c.typed;
      EXPECT_EQ(t.s.row(20), "FREQUENCY (KHz)? " + std::string(63, ' '))
          << c.typed << ": the prompt again, the refused answer gone";
      EXPECT_TRUE(t.windowClear(21)) << c.typed;
    }
  }
}

TEST_F(FrequencyEntry, ThePromptStandsOnRow20AndZeroOrNothingCancels) {
  press("F");
  EXPECT_EQ(s.text(20, 1, 17), "FREQUENCY (KHz)? ");
  EXPECT_EQ(s.row(19).substr(0, 59), std::string(59, ' '));
  for (const char* answer : {"0\r", "\r"}) {
    Panel t;
    std::string before = t.s.row(25);
    t.press(std::string("F") + answer);
    EXPECT_TRUE(t.frames().empty()) << answer;
    EXPECT_EQ(t.toneHertz(), std::vector<double>{kKeyBeep}) << answer << ": F's own beep only";
    EXPECT_TRUE(t.windowClear()) << answer;
    EXPECT_EQ(t.s.row(25), before) << answer << ": the panel unchanged";
  }
}

TEST_F(FrequencyEntry, ThePanelShowsTheRadiosReportOrWithCheckingOffTheTypedValue) {
  struct Case {
    bool checkingOff;
    std::vector<Expected> frames;
    std::string panel;
  } cases[] = {
      {false,
       {{"FE FE 28 02 05 00 05 25 14 FD", 0.0}, {kReadFrequency}, {kReadMode}},
       " VFO FREQ-> 7000 KHz   "},
      {true, {{"FE FE 28 02 05 00 05 25 14 FD", 0.0}}, " VFO FREQ-> 14250.5 KHz"},
  };
  for (const Case& c : cases) {
    Panel t;
    ReplyingRadio stuck(k7000, 3);  // reports 7000 kHz whatever it is told
    t.s.com1().setPeer(&stuck);
    if (c.checkingOff) t.press("#");
    t.s.com1().clearSent();
    t.press("F14250.5\r");
    t.expectFrames(c.frames, c.panel);
    EXPECT_EQ(t.s.text(25, 1, 23), c.panel);
  }
}

struct ModeEntry : PanelTest {};

TEST_F(ModeEntry, TheMenuStandsOnRows20To24AndIgnoresOtherKeys) {
  press("MX5");
  EXPECT_EQ(s.row(20), "    (L)SB         (A)M         (R)TTY" + std::string(43, ' '));
  EXPECT_EQ(s.row(22), "    (U)SB         (C)W         (F)M" + std::string(45, ' '));
  EXPECT_EQ(s.row(24), "       SELECTION-?" + std::string(62, ' '));
  EXPECT_EQ(s.row(21), std::string(80, ' '));
  EXPECT_EQ(s.row(23), std::string(80, ' '));
  EXPECT_TRUE(frames().empty());
  EXPECT_EQ(toneHertz(), std::vector<double>{kKeyBeep}) << "X and 5 passed over in silence";

  pressLater("u", 0.5);
  expectFrames({{"FE FE 28 02 06 01 FD", 0.5}, {kReadFrequency}, {kReadMode}});
  EXPECT_EQ(toneHertz(), (std::vector<double>{kKeyBeep, kKeyBeep}));
  EXPECT_EQ(s.text(25, 45, 13), " MODE-> USB  ");
  EXPECT_EQ(radio.model.vfo(radio::Vfo::A).mode, 1);
}

TEST_F(ModeEntry, EnterLeavesWithoutAFrame) {
  press("M\r");
  EXPECT_TRUE(frames().empty());
  EXPECT_TRUE(windowClear());
  EXPECT_EQ(toneHertz(), std::vector<double>{kKeyBeep});
}

TEST_F(ModeEntry, RttyShowsUntilTheRadioReportsItsOwnMode) {
  struct Case {
    bool checkingOff;
    std::vector<Expected> frames;
    const char* mode;
  } cases[] = {
      {false, {{"FE FE 28 02 06 04 FD", 0.5}, {kReadFrequency}, {kReadMode}}, " MODE-> CW   "},
      {true, {{"FE FE 28 02 06 04 FD", 0.5}}, " MODE-> RTTY "},
  };
  for (const Case& c : cases) {
    Panel t;
    ReplyingRadio stuck(k7000, 3);  // reports CW whatever it is told
    t.s.com1().setPeer(&stuck);
    if (c.checkingOff) t.press("#");
    t.press("M");
    t.pressLater("R", 0.5);
    t.expectFrames(c.frames, c.mode);
    EXPECT_EQ(t.s.text(25, 45, 13), c.mode);
  }
}

}  // namespace
}  // namespace orvex::testing
