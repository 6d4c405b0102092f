// L: loading memory channels from the keyboard, the frames paced 0.2 s apart, the prompts that
// ask again, and the panel afterwards.

#include "panel/panel_fixture.h"

namespace orvex::testing {
namespace {

std::string padded(std::string text) { return text + std::string(80 - text.size(), ' '); }

struct ManualLoad : PanelTest {};

TEST_F(ManualLoad, TwoChannelsThenAnEmptyLine) {
  press("L");
  EXPECT_EQ(s.row(20), padded("NEXT MEMORY 1 "));
  EXPECT_EQ(s.row(22), padded("MEMORY #? "));
  pressLater("3\r7040\r", 0.5);
  pressLater("c", 1.0);
  EXPECT_EQ(s.row(20), padded("NEXT MEMORY 4 ")) << "the next proposal follows the channel loaded";
  EXPECT_EQ(s.row(22), padded("MEMORY #? "));
  pressLater("4\r3525.125\r", 2.0);
  pressLater("u", 3.0);
  pressLater("\r", 5.0);
  expectFrames({
      {"FE FE 28 02 08 03 FD", 1.0},
      {"FE FE 28 02 05 00 00 04 07 FD", 1.2},
      {"FE FE 28 02 06 03 FD", 1.4},
      {"FE FE 28 02 09 FD", 1.6},
      {"FE FE 28 02 08 04 FD", 3.0},
      {"FE FE 28 02 05 25 51 52 03 FD", 3.2},
      {"FE FE 28 02 06 01 FD", 3.4},
      {"FE FE 28 02 09 FD", 3.6},
      {kReadFrequency, 5.0},
      {kReadMode},
  });
  EXPECT_FALSE(flags().manualLoadActive);
  EXPECT_EQ(radio.model.channel(3), (radio::Setting{7040000, 3, 1}));
  EXPECT_EQ(radio.model.channel(4), (radio::Setting{3525125, 1, 1}));
  EXPECT_EQ(s.text(25, 1, 24), " VFO FREQ-> 3525.125 KHz");
  EXPECT_EQ(s.text(25, 45, 13), " MODE-> USB  ");
  EXPECT_EQ(s.text(25, 59, 21), " SELECTED MEMORY-> 4 ");
}

TEST_F(ManualLoad, RefusedChannelsRepeatTheProposalBelowTheOldLines) {
  press("L27\r");
  EXPECT_EQ(toneHertz(), (std::vector<double>{kKeyBeep, kErrorTone}));
  // One line scrolled off the top: the first proposal's empty line.
  EXPECT_EQ(s.row(19), padded("NEXT MEMORY 1 "));
  EXPECT_EQ(s.row(21), padded("MEMORY #? 27"));
  EXPECT_EQ(s.row(23), padded("NEXT MEMORY 1 "));
  EXPECT_EQ(s.row(25), padded("MEMORY #? "));
  pressLater("-3\r", 0.5);
  EXPECT_EQ(s.row(19), padded("NEXT MEMORY 1 "));
  EXPECT_EQ(s.row(21), padded("MEMORY #? -3"));
  EXPECT_EQ(s.row(23), padded("NEXT MEMORY 1 "));
  EXPECT_EQ(s.row(25), padded("MEMORY #? "));
  EXPECT_TRUE(frames().empty());
  pressLater("\r", 1.0);
  expectFrames({{kReadFrequency, 1.0}, {kReadMode}});
  EXPECT_EQ(status().selectedMemory, 0) << "nothing loaded, nothing selected";
}

TEST_F(ManualLoad, FrequenciesOutsideTheLimitsAndKeysOutsideTheMenuAreRefused) {
  radio.model.options().silent = true;  // nothing comes back to wake the program
  s.com1().setEcho(false);
  press("L1\r99.9\r");
  EXPECT_EQ(toneHertz(), (std::vector<double>{kKeyBeep, kErrorTone}));
  EXPECT_EQ(s.row(20), padded("FREQUENCY (KHz)? "));
  EXPECT_TRUE(windowClear(21)) << "asked again in a cleared window";
  pressLater("30000\r", 0.5);
  pressLater("\r", 1.0);  // an empty line is 0 kHz
  EXPECT_EQ(toneHertz(), (std::vector<double>{kKeyBeep, kErrorTone, kErrorTone, kErrorTone}));
  EXPECT_EQ(s.row(20), padded("FREQUENCY (KHz)? "));

  pressLater("100\r", 1.5);
  pressLater("\r\x1bX7", 2.0);
  s.keys.key(extendedKey(scan::Up), start + 2.0);
  s.run();
  EXPECT_EQ(s.row(24), padded("       SELECTION-?")) << "the menu stays";
  EXPECT_TRUE(frames().empty());
  EXPECT_EQ(toneHertz().size(), 4u) << "ignored keys make no sound";

  pressLater("c", 3.0);
  expectFrames({{"FE FE 28 02 08 01 FD", 3.0},
                {"FE FE 28 02 05 00 00 10 00 FD", 3.2},
                {"FE FE 28 02 06 03 FD", 3.4},
                {"FE FE 28 02 09 FD", 3.6}});
  EXPECT_NEAR(s.clock.now() - start, 3.6, 1e-6) << "no pause after the write frame";
  EXPECT_EQ(s.row(20), padded("NEXT MEMORY 2 ")) << "back at the channel prompt, not out of L";
}

TEST(ManualLoadProposal, TheChannelAfterTheSelectedOneWrapsFrom26To1) {
  struct Case {
    float selected;
    const char* proposal;
  } cases[] = {{25, "NEXT MEMORY 26 "}, {26, "NEXT MEMORY 1 "}, {0, "NEXT MEMORY 1 "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    Panel t;
    t.status().selectedMemory = c.selected;
    t.press("L");
    EXPECT_EQ(t.s.row(20), padded(c.proposal));
  }
}

TEST_F(ManualLoad, AfterLoading26TheProposalIs1) {
  status().selectedMemory = 26;
  press("L");
  pressLater("26\r7040\rc", 0.5);
  EXPECT_EQ(s.row(20), padded("NEXT MEMORY 1 "));
}

TEST_F(ManualLoad, WithStatusCheckingOffThePanelShowsWhatWasTyped) {
  press("#");
  s.com1().clearSent();
  press("L3\r100\r");
  pressLater("r", 0.5);
  pressLater("2\r7040\r", 1.5);
  pressLater("c", 2.0);
  pressLater("\r", 3.0);
  for (const TimedFrame& f : frames()) {
    EXPECT_NE(f.bytes, kReadFrequency) << "no status request with checking off";
  }
  EXPECT_EQ(frames().size(), 8u);
  EXPECT_EQ(s.text(25, 1, 19), " VFO FREQ->7040 KHz") << "the text as typed";
  EXPECT_EQ(s.text(25, 45, 13), " MODE-> CW   ");
  EXPECT_EQ(s.text(25, 59, 21), " SELECTED MEMORY-> 2 ");
  EXPECT_EQ(s.text(19, 28, 26), " STATUS CHECKING DISABLED ");
}

TEST_F(ManualLoad, WithStatusCheckingOffAndNothingLoadedThePanelStaysEmpty) {
  press("#");
  press("L\r");
  EXPECT_TRUE(frames().empty());
  EXPECT_EQ(status().frequencyText, "");
  EXPECT_EQ(status().modeText, "");
}

TEST_F(ManualLoad, ALineLostInTheMiddleOfAChannelLeavesEveryFlagClear) {
  press("L1\r7040\r");
  s.com1().unplug(start + 0.5);
  pressLater("c", 1.0);
  pressLater("\r", 3.0);
  std::vector<double> tones = toneHertz();
  EXPECT_EQ(std::count(tones.begin(), tones.end(), kErrorTone), 1) << "the recovery met the loss";
  EXPECT_FALSE(flags().manualLoadActive);
  EXPECT_FALSE(flags().memoryStepActive);
  EXPECT_FALSE(flags().directoryOpen);
  s.com1().clearSent();
  press("F7050\r");
  expectFrames({{"FE FE 28 02 05 00 00 05 07 FD", 0.0}, {kReadFrequency}, {kReadMode}});
  EXPECT_EQ(s.text(25, 1, 20), " VFO FREQ-> 7050 KHz");
}

}  // namespace
}  // namespace orvex::testing
