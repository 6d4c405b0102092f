#include "directory/station_directory.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/error.h"

namespace orvex {

void PrintTo(const DirectoryEntry& entry, std::ostream* os) {
  *os << '{' << entry.name << '|' << entry.frequency << '|' << entry.mode << '}';
}

namespace {

const std::string kTwoEntries =
    " 2 \r\n"
    "EVENING NET,3950,LSB\r\n"
    "TIME SIGNAL,10000,AM\r\n";

DirectoryEntry entry(std::string name, std::string frequency, std::string mode) {
  return DirectoryEntry{std::move(name), std::move(frequency), std::move(mode)};
}

// n lines "Sk,k000,CW" for k = 1..n
std::string entryLines(int n) {
  std::string lines;
  for (int k = 1; k <= n; ++k)
    lines += "S" + std::to_string(k) + "," + std::to_string(k) + "000,CW\r\n";
  return lines;
}

int errorNumberOf(std::string_view bytes) {
  try {
    parseDirectoryFile(bytes);
  } catch (const PlatformError& e) {
    return e.number();
  }
  return 0;
}

TEST(DirectoryFile, TwoEntryExampleReadsAndWritesTheSame49Bytes) {
  ASSERT_EQ(kTwoEntries.size(), 49u);
  StationDirectory directory = parseDirectoryFile(kTwoEntries);
  EXPECT_EQ(directory.count, 2);
  EXPECT_FALSE(directory.changed);
  EXPECT_EQ(directory.entries[1], entry("EVENING NET", "3950", "LSB"));
  EXPECT_EQ(directory.entries[2], entry("TIME SIGNAL", "10000", "AM"));
  EXPECT_EQ(directory.entries[0], DirectoryEntry{});
  EXPECT_EQ(directory.entries[3], DirectoryEntry{});
  EXPECT_EQ(directoryFileBytes(directory), kTwoEntries);
}

TEST(DirectoryFile, EmptyDirectoryIsTheCountLineAlone) {
  StationDirectory directory = parseDirectoryFile(" 0 \r\nIGNORED,1,CW\r\n");
  EXPECT_EQ(directory.count, 0);
  EXPECT_EQ(directory.entries[1], DirectoryEntry{});
  EXPECT_EQ(directoryFileBytes(directory), " 0 \r\n");
  EXPECT_EQ(directoryFileBytes(StationDirectory{}), " 0 \r\n");
}

TEST(DirectoryFile, LinesBeyondTheCountAreNeitherReadNorSaved) {
  StationDirectory directory = parseDirectoryFile(" 1 \r\n" + entryLines(3));
  EXPECT_EQ(directory.count, 1);
  EXPECT_EQ(directory.entries[1], entry("S1", "1000", "CW"));
  EXPECT_EQ(directory.entries[2], DirectoryEntry{});
  EXPECT_EQ(directoryFileBytes(directory), " 1 \r\nS1,1000,CW\r\n");
}

TEST(DirectoryFile, TwoCommasAloneAreAnEmptyEntryBothWays) {
  StationDirectory directory = parseDirectoryFile(" 2 \r\n,,\r\nB,7040,CW\r\n");
  EXPECT_EQ(directory.count, 2);
  EXPECT_EQ(directory.entries[1], DirectoryEntry{});
  EXPECT_EQ(directory.entries[2], entry("B", "7040", "CW"));
  EXPECT_EQ(directoryFileBytes(directory), " 2 \r\n,,\r\nB,7040,CW\r\n");
  // A field ended by CR at once is empty too, not missing.
  EXPECT_EQ(parseDirectoryFile(" 1 \r\nA,1000,\r\n").entries[1], entry("A", "1000", ""));
}

TEST(DirectoryFile, LeadingBlanksAreDroppedAndTrailingBlanksKept) {
  StationDirectory directory = parseDirectoryFile(" 1 \r\n   W1AW  ,  3597.5 ,RTTY \r\n");
  EXPECT_EQ(directory.entries[1], entry("W1AW  ", "3597.5 ", "RTTY "));
  EXPECT_EQ(directoryFileBytes(directory), " 1 \r\nW1AW  ,3597.5 ,RTTY \r\n");
}

TEST(DirectoryFile, EntryAboveTheCountSavesTheGapAsEmptyLines) {
  StationDirectory directory = parseDirectoryFile(" 12 \r\n" + entryLines(12));
  directory.entries[15] = entry("WWV", "15000", "AM");
  directory.count = 15;
  EXPECT_EQ(directoryFileBytes(directory),
            " 15 \r\n" + entryLines(12) + ",,\r\n,,\r\nWWV,15000,AM\r\n");
}

TEST(DirectoryFile, CountLineOf480Entries) {
  StationDirectory directory;
  directory.count = 480;
  EXPECT_EQ(directoryFileBytes(directory).substr(0, 7), " 480 \r\n");
}

TEST(DirectoryFile, FullTableOf500EntriesRoundTrips) {
  const std::string file = " 500 \r\n" + entryLines(500);
  StationDirectory directory = parseDirectoryFile(file);
  EXPECT_EQ(directory.count, 500);
  EXPECT_EQ(directory.entries[500], entry("S500", "500000", "CW"));
  EXPECT_EQ(directoryFileBytes(directory), file);
}

TEST(DirectoryFile, CountAbove500ReadsThe500ThatFit) {
  StationDirectory directory = parseDirectoryFile(" 600 \r\n" + entryLines(600));
  EXPECT_EQ(directory.count, 500);
  EXPECT_EQ(directory.entries[500], entry("S500", "500000", "CW"));
  // Only 500 entries are needed, so a file of 500 lines is complete.
  EXPECT_EQ(parseDirectoryFile(" 600 \r\n" + entryLines(500)).count, 500);
}

TEST(DirectoryFile, CountIsReadAsANumber) {
  struct Case {
    std::string countLine;
    int count;
  };
  const Case cases[] = {
      {"3\r\n", 3},     {"   3   \r\n", 3}, {" 3 ,", 3},      {" 3,", 3},       {" 2.5 \r\n", 2},
      {" 3.5 \r\n", 4}, {" 2.4 \r\n", 2},   {" 2.6 \r\n", 3}, {" 0.5 \r\n", 0}, {" -3 \r\n", 0},
      {"-0.5\r\n", 0},  {" .3E1 \r\n", 3},  {" X \r\n", 0},   {"\r\n", 0},      {" 3 \n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.countLine);
    StationDirectory directory = parseDirectoryFile(c.countLine + entryLines(4));
    EXPECT_EQ(directory.count, c.count);
    if (c.count > 0) {
      EXPECT_EQ(directory.entries[1], entry("S1", "1000", "CW"));
    }
    EXPECT_EQ(directory.entries[c.count + 1], DirectoryEntry{});
  }
}

TEST(DirectoryFile, FileEndingBeforeTheLastFieldIsInputPastEnd) {
  const std::string cases[] = {
      "",
      "   ",
      " 2 \r\nA,1000,CW\r\n",
      " 1 \r\nA,1000,",
      " 1 \r\nA,1000,   ",
      " 1 \r\nA,1000\r\n",
      " 2 \r\nA,1000,CW\r\n\x1A"
      "B,2000,CW\r\n",
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(errorNumberOf(bytes), errnum::InputPastEnd);
  }
}

TEST(DirectoryFile, EndOfFileEndsABegunField) {
  EXPECT_EQ(parseDirectoryFile(" 1 \r\nA,1000,CW").entries[1], entry("A", "1000", "CW"));
  // Ctrl-Z is the end of the file wherever it stands.
  StationDirectory directory = parseDirectoryFile(" 1 \r\nA,1000,CW\x1AXYZ,\r\n");
  EXPECT_EQ(directory.entries[1], entry("A", "1000", "CW"));
  EXPECT_EQ(parseDirectoryFile(" 1 \r\nA,1000,CW\r\n\x1A").count, 1);
}

TEST(DirectoryFile, FieldsAreReadInTurnNotByLine) {
  // An extra comma moves every later field by one place.
  StationDirectory directory = parseDirectoryFile(" 2 \r\nA,B,1000,CW\r\nC,2000,USB\r\n");
  EXPECT_EQ(directory.entries[1], entry("A", "B", "1000"));
  EXPECT_EQ(directory.entries[2], entry("CW", "C", "2000"));
}

TEST(DirectoryFile, LineFeedsAloneEndNoField) {
  // Without CR a line end is skipped, so each mode runs into the next line's name.
  StationDirectory directory =
      parseDirectoryFile(" 2 \nEVENING NET,3950,LSB\nTIME SIGNAL,10000,AM\n10,20,30\n");
  EXPECT_EQ(directory.count, 2);
  EXPECT_EQ(directory.entries[1], entry("EVENING NET", "3950", "LSBTIME SIGNAL"));
  EXPECT_EQ(directory.entries[2], entry("10000", "AM10", "20"));
  EXPECT_EQ(errorNumberOf(" 2 \nEVENING NET,3950,LSB\nTIME SIGNAL,10000,AM\n"),
            errnum::InputPastEnd);
  // A LF before a field begins is passed over like a leading blank.
  EXPECT_EQ(parseDirectoryFile(" 1 \r\n\n\n  A,\n 1000,CW\r\n").entries[1],
            entry("A", "1000", "CW"));
}

TEST(DirectoryFile, QuotedFieldRunsToItsClosingQuote) {
  StationDirectory directory =
      parseDirectoryFile(" 2 \r\n\"SMITH, JOHN\" dropped,\" 7040\",CW\r\n\"OPEN,1000\r\nB,C,D\r\n");
  EXPECT_EQ(directory.entries[1], entry("SMITH, JOHN", " 7040", "CW"));
  // A quote left open closes at the line end.
  EXPECT_EQ(directory.entries[2], entry("OPEN,1000", "B", "C"));
}

}  // namespace
}  // namespace orvex
