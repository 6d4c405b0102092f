// V, # and &: choosing a VFO, and turning the reading back of the radio's status off and on.

#include "panel/panel_fixture.h"

namespace orvex::testing {
namespace {

const std::string kPrompt = " VFO-(A)  OR  VFO-(B)";

struct VfoSelect : PanelTest {};

TEST_F(VfoSelect, AOrBSendsTheVfoAndReadsBack) {
  struct Case {
    const char* key;
    const char* frame;
    const char* source;
    radio::Vfo active;
  } cases[] = {
      {"A", "FE FE 28 02 07 00 FD", "VFO 'A '", radio::Vfo::A},
      {"b", "FE FE 28 02 07 01 FD", "VFO 'B '", radio::Vfo::B},
  };
  for (const Case& c : cases) {
    Panel t;
    t.radio.model.vfo(radio::Vfo::B) = {7040000, 3, 1};
    t.status().selectedMemory = 7;
    t.press("V");
    EXPECT_EQ(t.s.text(20, 1, 22), kPrompt + " ") << c.key;
    t.pressLater(c.key, 0.5);
    t.expectFrames({{c.frame, 0.5}, {kReadFrequency}, {kReadMode}}, c.key);
    EXPECT_EQ(t.toneHertz(), (std::vector<double>{kKeyBeep, kKeyBeep})) << c.key;
    EXPECT_EQ(t.s.text(25, 26, 18), std::string(" SOURCE-> ") + c.source) << c.key;
    EXPECT_EQ(t.status().selectedMemory, 7) << c.key << ": the memory number stays";
    EXPECT_EQ(t.radio.model.activeVfo(), c.active) << c.key;
  }
  // The radio's own report of VFO B.
  Panel t;
  t.radio.model.vfo(radio::Vfo::B) = {7040000, 3, 1};
  t.press("VB");
  EXPECT_EQ(t.s.text(25, 1, 20), " VFO FREQ-> 7040 KHz");
}

TEST_F(VfoSelect, EnterLeavesAndOtherKeysShowThePromptAgainInSilence) {
  status().sourceText = "MEMORY ";
  press("V\r");
  EXPECT_TRUE(frames().empty());
  EXPECT_EQ(status().sourceText, "MEMORY ");
  EXPECT_TRUE(windowClear());

  press("VX\x1b");
  s.keys.key(extendedKey(scan::Left), start);
  s.run();
  EXPECT_EQ(s.row(20), kPrompt + std::string(80 - kPrompt.size(), ' '));
  EXPECT_TRUE(windowClear(21));
  EXPECT_TRUE(frames().empty());
  EXPECT_EQ(toneHertz(), (std::vector<double>{kKeyBeep, kKeyBeep})) << "the two V keys only";
  pressLater("a", 0.5);
  expectFrames({{"FE FE 28 02 07 00 FD", 0.5}, {kReadFrequency}, {kReadMode}});
}

struct StatusChecking : PanelTest {};

TEST_F(StatusChecking, DisabledTheBannerShowsAndRequestsSendNothing) {
  press("#");
  EXPECT_EQ(s.text(19, 28, 26), " STATUS CHECKING DISABLED ");
  EXPECT_EQ(s.cell(19, 28).attribute, attribute(0, 7));
  EXPECT_EQ(s.cell(19, 53).attribute, attribute(0, 7));
  EXPECT_EQ(s.text(25, 1, 23), std::string(23, ' ')) << "no frequency item";
  EXPECT_EQ(s.text(25, 45, 13), std::string(13, ' ')) << "no mode item";
  int opens = s.com1().opens();
  press("R");
  EXPECT_TRUE(frames().empty());
  EXPECT_EQ(s.com1().opens(), opens) << "the channel is not touched";
  EXPECT_EQ(s.text(19, 28, 26), " STATUS CHECKING DISABLED ") << "shown on every pass";
}

TEST_F(StatusChecking, EnabledAgainWithASilentRadioShowsNeitherItem) {
  press("#");
  s.com1().setPeer(nullptr);
  s.com1().setEcho(false);
  press("&");
  expectFrames({{kReadFrequency, 0.0}, {kReadMode, 0.1}});
  EXPECT_FALSE(status().statusCheckingDisabled);
  EXPECT_EQ(s.text(19, 28, 26), std::string(26, ' ')) << "the banner is gone";
  EXPECT_EQ(s.text(25, 1, 23), std::string(23, ' '));
  EXPECT_EQ(s.text(25, 45, 13), std::string(13, ' '));
}

TEST_F(StatusChecking, EnabledAgainTheRadiosReportComesBack) {
  press("#");
  press("&");
  expectFrames({{kReadFrequency, 0.0}, {kReadMode}});
  EXPECT_EQ(s.text(25, 1, 23), " VFO FREQ-> 14250.5 KHz");
  EXPECT_EQ(s.text(25, 45, 13), " MODE-> USB  ");
}

}  // namespace
}  // namespace orvex::testing
