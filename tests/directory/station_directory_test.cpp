#include "directory/station_directory.h"

#include <gtest/gtest.h>

#include <string>

#include "civ/codes.h"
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

TEST(DirectoryFile, CountAbove500KeepsEveryEntryForTheNextSave) {
  const std::string file = " 600 \r\n" + entryLines(600);
  StationDirectory directory = parseDirectoryFile(file);
  EXPECT_EQ(directory.count, 600);
  EXPECT_EQ(directory.entries.at(600), entry("S600", "600000", "CW"));
  EXPECT_EQ(directoryFileBytes(directory), file);
  // 600 entries are wanted, so 500 lines are not enough.
  EXPECT_EQ(errorNumberOf(" 600 \r\n" + entryLines(500)), errnum::InputPastEnd);
}

TEST(DirectoryFile, CountFarBeyondTheFileIsInputPastEndNotATableOfThatSize) {
  for (const char* countLine : {" 1000000000 \r\n", " 1E+30 \r\n", " 2147483648 \r\n"}) {
    SCOPED_TRACE(countLine);
    EXPECT_EQ(errorNumberOf(countLine + entryLines(3)), errnum::InputPastEnd);
  }
}

TEST(DirectoryFile, EntriesBeyondTheTableReadAsEmpty) {
  StationDirectory directory;
  EXPECT_EQ(directory.entry(501), DirectoryEntry{});
  EXPECT_EQ(directory.entry(-1), DirectoryEntry{});
  directory.slot(700).name = "FAR";
  EXPECT_EQ(directory.entry(700).name, "FAR");
  EXPECT_EQ(directory.entry(699), DirectoryEntry{});
}

// What the entry editor can store: a name of 1 to 30 characters and a frequency text, each one
// that fileCarries accepts, a mode name, at any entry up to 481.
TEST(DirectoryFile, EveryTableTheEditorCanMakeReadsBackTheSame) {
  const std::string names[] = {"EVENING NET",        "TRAILING  ",     "A\"QUOTE\"", "X",
                               std::string(30, 'N'), "\xB0\xE9 8-BIT", "SEMI;COLON"};
  const std::string frequencies[] = {"100", "7040.5", "29999.99", "14070.15 ", "3.5E3", "0100"};
  StationDirectory directory;
  int k = 1;
  for (const std::string& name : names)
    for (const std::string& frequency : frequencies) {
      ASSERT_TRUE(fileCarries(name) && fileCarries(frequency)) << name << frequency;
      directory.slot(k) = entry(name, frequency, std::string(modeNames[k % 6]));
      k += 3;  // leaving empty entries between
    }
  directory.slot(481) = entry("LAST", "1830", "FM");
  directory.count = 481;
  StationDirectory back = parseDirectoryFile(directoryFileBytes(directory));
  EXPECT_EQ(back.count, directory.count);
  EXPECT_EQ(back.entries, directory.entries);
}

TEST(DirectoryFile, TextsTheFileCannotCarryAreRefusedBecauseTheyReadBackOtherwise) {
  const std::string refused[] = {"SMITH, JOHN",
                                 "\"QUOTED",
                                 " LEADING",
                                 ",",
                                 "7040,5",
                                 "A\rB",
                                 "A\nB",
                                 "A\x1A"
                                 "B"};
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(fileCarries(text));
    StationDirectory directory;
    directory.slot(1) = entry(text, text, "CW");
    directory.count = 1;
    std::string bytes = directoryFileBytes(directory);
    bool same = false;
    try {
      same = parseDirectoryFile(bytes + bytes).entries[1] == directory.entries[1];
    } catch (const PlatformError&) {
    }
    EXPECT_FALSE(same);
  }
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
