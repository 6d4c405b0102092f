// S, U, D, W and I: selecting, stepping, writing and recalling the radio's memory channels.

#include "core/memory_record.h"
#include "panel/panel_fixture.h"

namespace orvex::testing {
namespace {

const std::string kMemoryMode = "FE FE 28 02 08 FD";

struct MemoryCommands : PanelTest {};

TEST_F(MemoryCommands, SelectingAChannelPausesThenSwitchesToMemoryMode) {
  press("S");
  pressLater("26\r", 0.5);
  expectFrames({{"FE FE 28 02 08 26 FD", 0.5}, {kMemoryMode, 0.7}, {kReadFrequency}, {kReadMode}});
  EXPECT_EQ(toneHertz(), (std::vector<double>{kKeyBeep, kKeyBeep}));
  EXPECT_EQ(s.text(25, 26, 17), " SOURCE-> MEMORY ");
  EXPECT_EQ(s.text(25, 59, 22), " SELECTED MEMORY-> 26 ");
  EXPECT_TRUE(radio.model.memoryMode());
  EXPECT_EQ(radio.model.selectedChannel(), 26);
}

TEST_F(MemoryCommands, AChannelOutsideOneTo26BeepsTonesAndAsksAgain) {
  for (const char* typed : {"0", "27", "TEN"}) {
    Panel t;
    t.press(std::string("S") + typed + "\r");
    EXPECT_TRUE(t.frames().empty()) << typed;
    EXPECT_EQ(t.toneHertz(), (std::vector<double>{kKeyBeep, kKeyBeep, kErrorTone})) << typed;
    EXPECT_EQ(t.s.row(20), "MEMORY CHANNEL? " + std::string(64, ' ')) << typed;
    EXPECT_TRUE(t.windowClear(21)) << typed << ": asked again in a cleared window";
  }
}

TEST_F(MemoryCommands, AnEmptyChannelLineLeavesWithoutABeep) {
  status().selectedMemory = 4;
  press("S\r");
  EXPECT_TRUE(frames().empty());
  EXPECT_EQ(toneHertz(), std::vector<double>{kKeyBeep}) << "S's own beep only";
  EXPECT_EQ(status().selectedMemory, 4);
  EXPECT_TRUE(windowClear());
}

TEST_F(MemoryCommands, AChannelWithAFractionSelectsTheNearestHalvesToEven) {
  struct Case {
    const char* typed;
    const char* frame;
    const char* panel;
  } cases[] = {
      {"2.5", "FE FE 28 02 08 02 FD", " SELECTED MEMORY-> 2 "},
      {"3.5", "FE FE 28 02 08 04 FD", " SELECTED MEMORY-> 4 "},
      {"25.7", "FE FE 28 02 08 26 FD", " SELECTED MEMORY-> 26 "},
  };
  for (const Case& c : cases) {
    Panel t;
    t.press(std::string("S") + c.typed + "\r");
    ASSERT_FALSE(t.frames().empty()) << c.typed;
    EXPECT_EQ(t.frames()[0].bytes, c.frame) << c.typed;
    EXPECT_EQ(t.s.text(25, 59, static_cast<int>(strlen(c.panel))), c.panel) << c.typed;
  }
}

TEST_F(MemoryCommands, UpAndDownWrapAndReadBackOnlyOnAMemorySource) {
  struct Case {
    float selected;
    const char* source;
    const char* key;
    const char* channel;
    bool readBack;
  } cases[] = {
      {0, "VFO 'A '", "U", "01", false},  {0, "VFO 'A '", "D", "26", false},
      {26, "VFO 'B '", "U", "01", false}, {1, "VFO 'A '", "D", "26", false},
      {25, "VFO 'A '", "U", "26", false}, {2, "VFO 'A '", "D", "01", false},
      {9, "MEMORY ", "U", "10", true},    {10, "MEMORY ", "d", "09", true},
  };
  for (const Case& c : cases) {
    Panel t;
    t.status().selectedMemory = c.selected;
    t.status().sourceText = c.source;
    t.press(c.key);
    std::vector<Expected> want{{"FE FE 28 02 08 " + std::string(c.channel) + " FD", 0.0}};
    if (c.readBack) {
      want.push_back({kReadFrequency});
      want.push_back({kReadMode});
    }
    std::string what =
        std::string(c.key) + " from " + std::to_string(c.selected) + " on " + c.source;
    t.expectFrames(want, what);
    EXPECT_EQ(t.status().sourceText, c.source) << what;
    EXPECT_EQ(t.status().selectedMemory, std::stoi(c.channel)) << what;
    EXPECT_FALSE(t.flags().memoryStepActive) << what;
  }
}

TEST_F(MemoryCommands, WriteSendsItsFrameAloneAndRecallReadsBack) {
  press("S5\r");
  std::string panel = s.row(25);
  s.com1().clearSent();
  press("W");
  expectFrames({{"FE FE 28 02 09 FD", 0.0}});
  EXPECT_EQ(s.row(25), panel) << "W leaves the panel alone";

  s.com1().clearSent();
  press("I");
  expectFrames({{"FE FE 28 02 0A FD", 0.0}, {kReadFrequency}, {kReadMode}});
  EXPECT_EQ(status().sourceText, "MEMORY ");
  EXPECT_EQ(status().selectedMemory, 5);
  ASSERT_TRUE(radio.model.channel(5));
  EXPECT_EQ(radio.model.channel(5)->hz, 14250500u) << "W wrote the VFO into channel 5";
}

}  // namespace
}  // namespace orvex::testing

namespace orvex::testing {
namespace {

MemoryRecord recordIn(Panel& t) {
  MemoryRecordRead read =
      parseMemoryRecord(t.s.files.content(kMemoryRecordFile), defaultMemoryLimits());
  EXPECT_EQ(read.problem, "");
  return read.record;
}

// W writes the side the radio is on into the selected channel: the record holds that side's last
// report to the hertz; with no report of it, the channel is unknown again.
TEST(MemoryRecordOfW, HoldsTheCurrentSidesLastReport) {
  Panel t;
  t.radio.model.vfo(radio::Vfo::A) = {14074055, 1, 1};
  t.press("R");
  t.press("U");  // channel 1 selected, the radio still on VFO A
  t.press("W");
  MemoryRecord record = recordIn(t);
  ASSERT_EQ(record.channels.count(1), 1u);
  EXPECT_EQ(record.channels.at(1).hz, 14074055u);
  EXPECT_EQ(record.channels.at(1).mode, ModeCode::Usb);
  EXPECT_EQ(record.channels.at(1).how, MemoryWrite::Write);
  EXPECT_EQ(t.radio.model.channel(1)->hz, 14074055u) << "the radio holds what the record says";
}

TEST(MemoryRecordOfW, WithNoReportOfTheSideTheChannelBecomesUnknown) {
  Panel t;
  t.s.program.services.memories.note(1, 7030000, ModeCode::Cw, "QRP", MemoryWrite::Load);
  t.status().reports = {};  // nothing reported since the start
  t.status().selectedMemory = 1;
  t.press("W");
  EXPECT_EQ(recordIn(t).channels.count(1), 0u);
}

}  // namespace
}  // namespace orvex::testing
