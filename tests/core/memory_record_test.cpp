/*
 * Builds MemoryRecord values by hand and checks their text form in both directions:
 * memoryRecordBytes writes it, and parseMemoryRecord reads it under the limits from radioOfToday.
 * The parser returns a record and a problem text, which is empty when the bytes were accepted. The
 * parameterized cases each add one bad line to good content and expect an exact message and no
 * channels.
 */
#include "core/memory_record.h"

#include <gtest/gtest.h>

#include <string>

namespace orvex {
namespace {

// Both frequency ends are included: 100000 and 29999990 Hz pass, while 99999 and 30000000 do not.
// The cases below sit on these edges and on channels 1 and 26.
MemoryLimits radioOfToday() {
  return {1, 26, [](std::uint32_t hz) { return hz >= 100000 && hz <= 29999990; }};
}

MemoryChannel channel(std::uint32_t hz, std::optional<ModeCode> mode, std::string name,
                      MemoryWrite how) {
  return {hz, mode, std::move(name), how, "2026-12-21 07:55:09"};
}

TEST(MemoryRecordFile, IsWrittenLineByLineInChannelOrder) {
  MemoryRecord record;
  // Filled as 7, 2, 26 but expected as 2, 7, 26, so the order comes from the channel number, not
  // from insertion.
  record.channels[7] = channel(10125000, ModeCode::Cw, "", MemoryWrite::Write);
  record.channels[2] = channel(14074055, ModeCode::Usb, "FT8, DX", MemoryWrite::Load);
  record.channels[26] = channel(7030000, std::nullopt, "QRP", MemoryWrite::Bulk);
  // The name with a comma is quoted; a missing mode or an empty name leaves nothing between its
  // commas.
  EXPECT_EQ(memoryRecordBytes(record),
            "channel,hertz,mode,name,how,when\r\n"
            "2,14074055,USB,\"FT8, DX\",L,2026-12-21 07:55:09\r\n"
            "7,10125000,CW,,W,2026-12-21 07:55:09\r\n"
            "26,7030000,,QRP,B,2026-12-21 07:55:09\r\n");
}

TEST(MemoryRecordFile, ReadsBackWhatItWrote) {
  MemoryRecord record;
  record.channels[1] = channel(100000, ModeCode::Lsb, " LEADING BLANK", MemoryWrite::Keyboard);
  record.channels[13] = channel(29999990, ModeCode::Fm, "O\"BRIEN", MemoryWrite::ReadBack);
  record.channels[14] = channel(3573000, ModeCode::Rtty, "A,B,C", MemoryWrite::Bulk);
  record.channels[26] = channel(7030000, std::nullopt, "", MemoryWrite::Write);
  MemoryRecordRead read = parseMemoryRecord(memoryRecordBytes(record), radioOfToday());
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(read.record, record);
}

TEST(MemoryRecordFile, ANameTheFieldCannotCarryIsMadeOneItCan) {
  MemoryRecord record;
  // With a comma and line end present, each double quote returns as an apostrophe, whereas O"BRIEN
  // above came back unchanged. CR and LF become one blank each, hence two before BYE.
  record.channels[3] = channel(7030000, ModeCode::Cw, "SAY \"HI\", OM\r\nBYE", MemoryWrite::Load);
  MemoryRecordRead read = parseMemoryRecord(memoryRecordBytes(record), radioOfToday());
  ASSERT_EQ(read.problem, "");
  EXPECT_EQ(read.record.channels.at(3).name, "SAY 'HI', OM  BYE");
}

TEST(MemoryRecordFile, TakesLineFeedsAloneBlankLinesAndAnEmptyFile) {
  // Empty input is accepted without a header, though other text must begin with it.
  EXPECT_EQ(parseMemoryRecord("", radioOfToday()).problem, "");
  MemoryRecordRead read = parseMemoryRecord(
      "channel,hertz,mode,name,how,when\n5,7074000,USB,,K,2026-01-02 03:04:05\n\n\n",
      radioOfToday());
  EXPECT_EQ(read.problem, "");
  ASSERT_EQ(read.record.channels.size(), 1u);
  EXPECT_EQ(read.record.channels.at(5).hz, 7074000u);
  EXPECT_EQ(read.record.channels.at(5).how, MemoryWrite::Keyboard);
}

// The text in what becomes part of the test's name, so it must be unique and hold only letters and
// digits. The test itself adds the line end to line.
struct BadFile {
  const char* what;
  std::string line;  // after the header and a good first channel
  const char* problem;
};

// The case's name, so test names carry no bytes of the case's memory.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.what; }

class BadMemoryRecord : public testing::TestWithParam<BadFile> {};

TEST_P(BadMemoryRecord, IsNotTrustedAtAll) {
  std::string bytes =
      "channel,hertz,mode,name,how,when\r\n4,7030000,CW,,W,2026-12-21 07:55:09\r\n" +
      GetParam().line + "\r\n";
  MemoryRecordRead read = parseMemoryRecord(bytes, radioOfToday());
  EXPECT_EQ(read.problem, GetParam().problem);
  // One bad line discards channel 4 as well, although its own line is good.
  EXPECT_TRUE(read.record.channels.empty());
}

// ChannelTwice relies on channel 4 from the fixed second line and clashes although its frequency
// differs. The name of 70000 letters alone exceeds 65536 bytes.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadMemoryRecord,
    testing::Values(BadFile{"CutShort", "5,7030000,CW,",
                            "line 3: not the six fields channel,hertz,mode,name,how,when"},
                    BadFile{"OneFieldTooMany", "5,7030000,CW,,W,2026-12-21 07:55:09,X",
                            "line 3: not the six fields channel,hertz,mode,name,how,when"},
                    BadFile{"ChannelAboveTheLast", "27,7030000,CW,,W,2026-12-21 07:55:09",
                            "line 3: channel \"27\" is not one of the radio's channels 1 to 26"},
                    BadFile{"ChannelZero", "0,7030000,CW,,W,2026-12-21 07:55:09",
                            "line 3: channel \"0\" is not one of the radio's channels 1 to 26"},
                    BadFile{"FrequencyBelowTheRange", "5,99999,CW,,W,2026-12-21 07:55:09",
                            "line 3: frequency \"99999\" Hz is not one the radio takes"},
                    BadFile{"FrequencyAboveTheRange", "5,30000000,CW,,W,2026-12-21 07:55:09",
                            "line 3: frequency \"30000000\" Hz is not one the radio takes"},
                    BadFile{"FrequencyInKilohertz", "5,7030.5,CW,,W,2026-12-21 07:55:09",
                            "line 3: frequency \"7030.5\" Hz is not one the radio takes"},
                    BadFile{"UnknownMode", "5,7030000,PKT,,W,2026-12-21 07:55:09",
                            "line 3: mode \"PKT\" is not LSB, USB, AM, CW, RTTY or FM"},
                    BadFile{"UnknownHow", "5,7030000,CW,,X,2026-12-21 07:55:09",
                            "line 3: how \"X\" is not W, K, L, B or R"},
                    BadFile{"BadTime", "5,7030000,CW,,W,21.12.2026",
                            "line 3: when \"21.12.2026\" is not YYYY-MM-DD HH:MM:SS"},
                    BadFile{"ChannelTwice", "4,7040000,CW,,W,2026-12-21 07:55:09",
                            "line 3: channel 4 again (first on line 2)"},
                    BadFile{"LineOver64K",
                            "5,7030000,CW," + std::string(70000, 'N') + ",W,2026-12-21 07:55:09",
                            "line 3: longer than 64 KB"}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.what); });

TEST(MemoryRecordFile, AFileWithoutTheHeaderIsNotOne) {
  MemoryRecordRead read =
      parseMemoryRecord("5,7030000,CW,,W,2026-12-21 07:55:09\r\n", radioOfToday());
  EXPECT_EQ(read.problem, "line 1: not the header \"channel,hertz,mode,name,how,when\"");
}

TEST(MemoryRecordFile, TheTimeIsTheLocalTimeToTheSecond) {
  // The fourth value is seconds since midnight, here 18367.4, and its fraction is dropped.
  // Rounding 86399.7 up would give 86400, which lies past the end of that day.
  EXPECT_EQ(memoryTimeText({2026, 3, 4, 5 * 3600 + 6 * 60 + 7.4}), "2026-03-04 05:06:07");
  EXPECT_EQ(memoryTimeText({2026, 12, 31, 86399.7}), "2026-12-31 23:59:59");
}

}  // namespace
}  // namespace orvex
