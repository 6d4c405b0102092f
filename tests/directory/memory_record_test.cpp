// What the program notes of the memory channels it writes: the directory's L and B and the main
// screen's L each leave in ORVEX.MEM exactly what their frames carried, and only for channels
// whose frames all went out.

#include "core/memory_record.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/error.h"
#include "support/scenario.h"

namespace orvex {
// Drives the whole program with scripted keystrokes in a simulated Scenario, then checks what it
// left in ORVEX.MEM, on the screen or on the serial port. Keys and faults are queued first and
// take effect when run() is called, so each step is type, run, inspect. Directory tests start from
// openDirectory, while main screen tests type x alone. recordOf parses the saved file afresh, so
// the assertions see what reached the disk and not the program's own state.
void PrintTo(const MemoryChannel& m, std::ostream* os) {
  *os << m.hz << " " << (m.mode ? int(*m.mode) : -1) << " '" << m.name << "' "
      << static_cast<char>(m.how) << " " << m.when;
}
}  // namespace orvex

namespace orvex::testing {
namespace {

// Frequencies here are in kHz and the record holds hertz, so 14074.055 is expected back as
// 14074055. The third entry has a comma inside its quoted name and an empty mode.
const char kEntries[] =
    " 3 \r\nEVENING NET,3950,LSB\r\nFT8 20M,14074.055,USB\r\n\"BEACON, NCDXF\",14100,\r\n";

MemoryRecord recordOf(Scenario& s) {
  MemoryRecordRead read =
      parseMemoryRecord(s.files.content(kMemoryRecordFile), defaultMemoryLimits());
  // EXPECT does not stop the test, so after a parse problem the caller still gets whatever record
  // came back.
  EXPECT_EQ(read.problem, "");
  return read.record;
}

// The program at the directory prompt.
void openDirectory(Scenario& s) {
  s.files.put("ORVEX.DIR", kEntries);
  s.keys.type("xT");
  // ASSERT returns from this helper only; the calling test goes on even when it fails.
  ASSERT_EQ(s.run(), std::nullopt);
}

TEST(MemoryRecord, TheDirectorysLoadsNoteWhatTheirFramesCarried) {
  Scenario s;
  openDirectory(s);
  // Entry 2 goes into channel 5.
  s.keys.type("L\r2\r5\r");
  s.run();
  MemoryRecord after = recordOf(s);
  ASSERT_EQ(after.channels.size(), 1u);
  MemoryChannel five = after.channels.at(5);
  EXPECT_EQ(five.when.substr(0, 17), "2026-12-20 12:00:");
  // The time is checked to the minute only and then cleared, so that the whole struct can be
  // compared without depending on the seconds.
  five.when.clear();
  EXPECT_EQ(five, (MemoryChannel{14074055, ModeCode::Usb, "FT8 20M", MemoryWrite::Load, ""}));

  // B writes entries 1 to 3 into channels 7 to 9: entry 3 has no mode, so none is noted.
  s.keys.type("B\r1\r3\r7\r");
  s.run();
  after = recordOf(s);
  // Channels 7, 8 and 9 join channel 5 from the earlier load.
  ASSERT_EQ(after.channels.size(), 4u);
  EXPECT_EQ(after.channels.at(7).hz, 3950000u);
  EXPECT_EQ(after.channels.at(7).mode, ModeCode::Lsb);
  EXPECT_EQ(after.channels.at(7).how, MemoryWrite::Bulk);
  EXPECT_EQ(after.channels.at(9).name, "BEACON, NCDXF");
  EXPECT_EQ(after.channels.at(9).mode, std::nullopt);
  EXPECT_EQ(after.channels.at(5).how, MemoryWrite::Load);
}

TEST(MemoryRecord, EscapeInBlockLoadNotesOnlyTheChannelsWritten) {
  Scenario s;
  openDirectory(s);
  const double start = s.clock.now();
  s.keys.type("B\r1\r3\r1\r");
  s.keys.type("\x1b", start + 1.0);  // while the second entry goes out
  s.run();
  MemoryRecord after = recordOf(s);
  EXPECT_EQ(after.channels.count(1), 1u);
  // Escape arrives during this entry, yet the entry is finished and noted; only the third is never
  // begun.
  EXPECT_EQ(after.channels.count(2), 1u);
  EXPECT_EQ(after.channels.count(3), 0u);
}

TEST(MemoryRecord, TheMainScreensLoadNotesTheTypedChannel) {
  Scenario s;
  s.keys.type("x");
  s.run();
  // Channel 4, 2048.14 kHz and C0, which the record must show as 2048140 Hz and Cw.
  s.keys.type("L4\r2048.14\rC0\r");
  s.run();
  MemoryRecord after = recordOf(s);
  ASSERT_EQ(after.channels.count(4), 1u);
  EXPECT_EQ(after.channels.at(4).hz, 2048140u);
  EXPECT_EQ(after.channels.at(4).mode, ModeCode::Cw);
  EXPECT_EQ(after.channels.at(4).how, MemoryWrite::Keyboard);
}

TEST(MemoryRecord, ARestartReadsTheRecordBackAndKeepsIt) {
  Scenario s;
  // The file must be in place before the first run, since the program reads it at the start.
  s.files.put(kMemoryRecordFile,
              "channel,hertz,mode,name,how,when\r\n12,7030000,CW,QRP,L,2026-12-01 10:00:00\r\n");
  openDirectory(s);
  s.keys.type("L\r1\r5\r");
  s.run();
  MemoryRecord after = recordOf(s);
  EXPECT_EQ(after.channels.size(), 2u);
  EXPECT_EQ(after.channels.at(12).name, "QRP");
}

TEST(MemoryRecord, AFailedSaveLeavesTheWriteDoneAndSaysSo) {
  Scenario s;
  s.files.inject(kMemoryRecordFile, MemoryFiles::Op::Write, errnum::DiskFull, 1);
  openDirectory(s);
  // Drops the frames sent so far, so that the count of 4 below covers this load alone.
  s.com1().clearSent();
  s.keys.type("L\r1\r5\r");
  s.run();
  EXPECT_EQ(s.com1().sentFrames().size(), 4u) << "the channel is written all the same";
  EXPECT_FALSE(s.files.has(kMemoryRecordFile));
  // The next write tries again, and the first channel's note is saved with it.
  s.keys.type("L\r2\r6\r");
  s.run();
  EXPECT_EQ(recordOf(s).channels.size(), 2u);
}

TEST(MemoryRecord, AFailedSaveIsOnTheWindowsLastRow) {
  Scenario s;
  s.files.inject(kMemoryRecordFile, MemoryFiles::Op::Write, errnum::DiskFull, 1);
  s.keys.type("x");
  s.run();
  s.keys.type("L4\r7030\rC0\r");
  s.run();
  EXPECT_EQ(s.row(24).substr(0, 44), "ORVEX.MEM NOT SAVED (Disk full): THE NEXT WR");
}

TEST(MemoryRecord, ABadRecordIsKeptAsACopyAndTheRecordStartsEmpty) {
  const std::string bad =
      "channel,hertz,mode,name,how,when\r\n27,7030000,CW,,W,2026-12-01 10:00:00\r\n";
  Scenario s;
  s.files.put(kMemoryRecordFile, bad);
  s.keys.type("x");
  s.run();
  EXPECT_EQ(s.files.content(kMemoryRecordCopy), bad);
  EXPECT_EQ(s.row(24).substr(0, 45), "ORVEX.MEM KEPT AS ORVEX.MEM.bak, line 2: chan");
  s.keys.type("L4\r7030\rC0\r");
  s.run();
  EXPECT_EQ(recordOf(s).channels.size(), 1u);
  // Checked again after a successful save, which must not replace the copy.
  EXPECT_EQ(s.files.content(kMemoryRecordCopy), bad);
}

}  // namespace
}  // namespace orvex::testing

namespace orvex::testing {
namespace {

TEST(MemoryRecord, AnErrorMidBlockNotesOnlyTheChannelsWhoseFramesAllWent) {
  Scenario s;
  openDirectory(s);
  const double start = s.clock.now();
  // Scheduled before the run, at the same moment as Escape in the block load test, but here the
  // block continues with entry 3.
  s.com1().unplug(start + 1.0);  // while the second entry goes out
  s.keys.type("B\r1\r3\r1\r");
  s.run();
  std::vector<std::string> sent = s.com1().sentFrames();
  auto wentOut = [&](const std::string& frame) {
    return std::any_of(sent.begin(), sent.end(),
                       [&](const std::string& f) { return hex(f) == frame; });
  };
  // This CI-V frame selects channel 3. Without it the run would have stopped at the error, and the
  // counts below would not test a resumed block.
  ASSERT_TRUE(wentOut("FE FE 28 02 08 03 FD")) << "the run goes on after the error";
  MemoryRecord after = recordOf(s);
  EXPECT_EQ(after.channels.count(1), 1u);
  EXPECT_EQ(after.channels.count(2), 0u) << "its write was cut short by the error";
  EXPECT_EQ(after.channels.count(3), 1u);
}

}  // namespace
}  // namespace orvex::testing
