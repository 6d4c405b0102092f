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
  const std::string names[] = {
      "EVENING NET",    "TRAILING  ", "A\"QUOTE\"",  "X",        std::string(30, 'N'),
      "\xB0\xE9 8-BIT", "SEMI;COLON", "SMITH, JOHN", " LEADING", "   "};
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

// Whatever a file held, every entry that was loaded reads back equal after a save: texts the
// plain form cannot bring back are written in double quotes.
TEST(DirectoryFile, EveryLoadedEntryReadsBackEqualAfterASave) {
  const std::string fields[] = {
      "PLAIN",        "\"A,B\"", "\"  LEADING\"", "\"   \"",      "TRAILING  ",   "\"\"",
      "\"OPEN, LEFT", "A\"B",    "A\"B,C\"",      "\"Q\"DROPPED", "\"TRAIL, \" ", "",
      "   ",          "\",\"",   "\"7040,5\"",
  };
  for (const std::string& a : fields)
    for (const std::string& b : fields) {
      const std::string file = " 3 \r\n" + a + "," + b + ",CW\r\n" + b + "," + a + "," + a +
                               "\r\nLAST," + b + "," + a + "\n";
      SCOPED_TRACE(file);
      StationDirectory loaded;
      try {
        loaded = parseDirectoryFile(file);
      } catch (const PlatformError&) {
        continue;  // a quote left open took so many fields that the file ended too soon
      }
      for (int k = 1; k <= loaded.count; ++k) {
        const DirectoryEntry& e = loaded.entries[k];
        EXPECT_TRUE(fileCarries(e.name) && fileCarries(e.frequency) && fileCarries(e.mode));
      }
      const std::string saved = directoryFileBytes(loaded);
      StationDirectory back = parseDirectoryFile(saved);
      EXPECT_EQ(back.count, loaded.count);
      EXPECT_EQ(back.entries, loaded.entries);
      EXPECT_FALSE(back.leftUnread);
      EXPECT_EQ(directoryFileBytes(back), saved);
    }
  // The quotes are written only where they are needed.
  StationDirectory loaded = parseDirectoryFile(" 1 \r\n\"A,B\",\"7040\",\" CW\"\r\n");
  EXPECT_EQ(directoryFileBytes(loaded), " 1 \r\n\"A,B\",7040,\" CW\"\r\n");
}

TEST(DirectoryFile, TextsTheFileCannotCarryAreRefusedBecauseTheyReadBackOtherwise) {
  const std::string refused[] = {"\"QUOTED",
                                 "\"",
                                 "A\"B, C",
                                 " A\"B",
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

TEST(DirectoryFile, LineFeedAloneEndsAFieldAsCrLfDoes) {
  // As any Linux editor writes it.
  StationDirectory directory =
      parseDirectoryFile("3\nLF ONE,7030,CW\nLF TWO,14074,USB\nLF THREE,3573,USB\n");
  ASSERT_EQ(directory.count, 3);
  EXPECT_EQ(directory.entries[1], entry("LF ONE", "7030", "CW"));
  EXPECT_EQ(directory.entries[2], entry("LF TWO", "14074", "USB"));
  EXPECT_EQ(directory.entries[3], entry("LF THREE", "3573", "USB"));
  EXPECT_FALSE(directory.leftUnread);
  // Saving writes CR LF all the same.
  EXPECT_EQ(directoryFileBytes(directory),
            " 3 \r\nLF ONE,7030,CW\r\nLF TWO,14074,USB\r\nLF THREE,3573,USB\r\n");
  // A LF where a field begins ends it empty, as a CR there does; and the two kinds mix.
  EXPECT_EQ(parseDirectoryFile(" 2 \nA,1000,\nB,2000,CW\r\n").entries[1], entry("A", "1000", ""));
  EXPECT_EQ(parseDirectoryFile(" 2 \nA,1000,\nB,2000,CW\r\n").entries[2], entry("B", "2000", "CW"));
  EXPECT_EQ(parseDirectoryFile(" 1 \n\"OPEN,1000\nB,C\n").entries[1], entry("OPEN,1000", "B", "C"));
  EXPECT_EQ(errorNumberOf(" 3 \nA,1000,CW\nB,2000,CW\n"), errnum::InputPastEnd);
}

TEST(DirectoryFile, ByteOrderMarkBeforeTheCountIsPassedOver) {
  StationDirectory directory = parseDirectoryFile("\xEF\xBB\xBF" + kTwoEntries);
  EXPECT_EQ(directory.count, 2);
  EXPECT_EQ(directory.entries[2], entry("TIME SIGNAL", "10000", "AM"));
  EXPECT_FALSE(directory.leftUnread);
  EXPECT_EQ(directoryFileBytes(directory), kTwoEntries);
  // Only at the very start: elsewhere the bytes are a name's like any other.
  EXPECT_EQ(parseDirectoryFile(" 1 \r\n\xEF\xBB\xBF"
                               "A,1,CW\r\n")
                .entries[1]
                .name,
            "\xEF\xBB\xBF"
            "A");
}

// What a save would drop, which the next save keeps a copy of.
TEST(DirectoryFile, BytesTheLoadLeftUnreadAreNoticed) {
  struct Case {
    std::string bytes;
    bool leftUnread;
  } cases[] = {
      {kTwoEntries, false},
      {" 2 \r\nA,1,CW\r\nB,2,CW", false},           // no line end after the last
      {kTwoEntries + "\r\n  \r\n\n", false},        // blank lines after the last entry
      {kTwoEntries + "\x1A", false},                // the end-of-file byte alone
      {" 1 \r\n" + entryLines(2), true},            // a line after the count-th entry
      {" 1.5 \r\n" + entryLines(2), false},         // rounds to 2: nothing left over
      {" 2.5 \r\n" + entryLines(3), true},          // rounds to 2
      {"\xEF\xBB" + kTwoEntries, true},             // half a mark: the count is 0
      {"TWO\r\n" + entryLines(2), true},            // a count that is not a number
      {"TWO\r\n", true},                            // ... even with nothing after it
      {" 2X \r\n" + entryLines(2), true},           // reads 2, drops the X
      {" -1 \r\n", false},                          // a number: no entries
      {" 1 \r\n\"A,B\" junk,1,CW\r\n", true},       // dropped after a closing quote
      {" 1 \r\n\"A,B\"  ,1,CW\r\n", false},         // blanks there carry nothing
      {kTwoEntries + "\x1A" + "C,3,CW\r\n", true},  // text after the end-of-file byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(parseDirectoryFile(c.bytes).leftUnread, c.leftUnread);
  }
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
