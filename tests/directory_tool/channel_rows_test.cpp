#include "directory_tool/channel_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvex::dirtool {
namespace {

TEST(Frequencies, MegahertzTextsBecomeKilohertzTextsExactly) {
  struct Case {
    const char* megahertz;
    const char* kilohertz;  // "" when the text is refused
  } cases[] = {
      {"7.030000", "7030"},
      {"14.090500", "14090.5"},  // 14.0905 * 1000 in binary is 14090.499999...
      {"3.525125", "3525.125"},
      {"28.999999", "28999.999"},
      {"1.000001", "1000.001"},
      {"0.1", "100"},
      {".5", "500"},
      {"10", "10000"},
      {" 21.074000 ", "21074"},
      {"014.070", "14070"},
      {"14.0905 MHz", "14090.5"},
      {"7030 kHz", "7030"},
      {"1.2345678", ""},      // a fraction of a hertz
      {"1.5000000", "1500"},  // trailing zeros are no fraction
      {"abc", ""},
      {"7.0.3", ""},
      {"-7.03", ""},
      {"+7.03", ""},
      {".", ""},
      {"1e3", ""},
      {"99999999999999.0", ""},  // more digits than any frequency: refused, not overflowed
  };
  for (const Case& c : cases) {
    std::optional<long long> hertz = hertzFromMegahertz(c.megahertz);
    if (*c.kilohertz == '\0') {
      EXPECT_FALSE(hertz) << c.megahertz;
    } else {
      ASSERT_TRUE(hertz) << c.megahertz;
      EXPECT_EQ(kilohertzText(*hertz), c.kilohertz) << c.megahertz;
    }
  }
}

TEST(Frequencies, HertzAndKilohertzTextsAndTheWayBack) {
  EXPECT_EQ(hertzFromHertz("14090500"), 14'090'500);
  EXPECT_EQ(hertzFromHertz("7030000.000"), 7'030'000);
  EXPECT_FALSE(hertzFromHertz("7030000.5"));
  EXPECT_EQ(hertzFromKilohertz("14090.5"), 14'090'500);
  EXPECT_EQ(hertzFromKilohertz(" 07040 "), 7'040'000);
  EXPECT_FALSE(hertzFromKilohertz("7040.1234"));
  EXPECT_FALSE(hertzFromKilohertz("7040abc"));
  EXPECT_EQ(megahertzText(14'090'500), "14.090500");
  EXPECT_EQ(megahertzText(100'000), "0.100000");
  EXPECT_EQ(megahertzText(29'999'990), "29.999990");
}

TEST(Frequencies, RangeIsOneHundredTo29999Point99KilohertzBothIncluded) {
  EXPECT_FALSE(hertzInRange(99'999));
  EXPECT_TRUE(hertzInRange(100'000));
  EXPECT_TRUE(hertzInRange(29'999'990));
  EXPECT_FALSE(hertzInRange(29'999'991));
  EXPECT_FALSE(hertzInRange(146'520'000));
}

TEST(Modes, TheSixTheNearOnesAndTheRest) {
  struct Case {
    const char* listMode;
    const char* name;  // "" for none
    bool mapped;
  } cases[] = {
      {"LSB", "LSB", false}, {"USB", "USB", false},   {"AM", "AM", false},
      {"CW", "CW", false},   {"RTTY", "RTTY", false}, {"FM", "FM", false},
      {"usb", "USB", false}, {"NFM", "FM", true},     {"WFM", "FM", true},
      {"NAM", "AM", true},   {"CWR", "CW", true},     {"RTTYR", "RTTY", true},
      {"DIG", "USB", true},  {"PKT", "USB", true},    {"PKTLSB", "LSB", true},
      {"FMN", "FM", true},   {"DV", "", false},       {"DMR", "", false},
      {"P25", "", false},    {"Auto", "", false},     {"", "", false},
  };
  for (const Case& c : cases) {
    std::optional<ModeMatch> match = directoryMode(c.listMode);
    if (*c.name == '\0') {
      EXPECT_FALSE(match) << c.listMode;
      continue;
    }
    ASSERT_TRUE(match) << c.listMode;
    EXPECT_EQ(match->name, c.name) << c.listMode;
    EXPECT_EQ(match->mapped, c.mapped) << c.listMode;
  }
}

TEST(Names, MendedTheSameWayEachTimeAndSaidSo) {
  struct Case {
    std::string given;   // UTF-8, as a CSV file holds it
    std::string mended;  // code page 437 bytes
    bool said;
  } cases[] = {
      {"EVENING NET", "EVENING NET", false},
      {"Net, 40m", "Net, 40m", false},               // the file holds it in quotes
      {"  Net, 40m", "Net, 40m", true},
      {"say \"hi\", all", "say \"hi\"; all", true},  // no quotes can hold a quote
      {"  leading blanks", "leading blanks", true},
      {"\"quoted\"", "quoted\"", true},
      {"tab\there", "tab here", true},
      {"Z\xC3\xBCrich", "Z\x81rich", false},     // ü is in code page 437
      {"\xE6\x97\xA5\xE6\x9C\xAC", "??", true},  // 日本 is not
      {"bad \xFF byte", "bad ? byte", true},
      {std::string(35, 'A'), std::string(30, 'A'), true},
      {"", "", false},
  };
  for (const Case& c : cases) {
    MendedName name = mendName(c.given);
    EXPECT_EQ(name.name, c.mended) << c.given;
    EXPECT_EQ(!name.said.empty(), c.said) << c.given;
    EXPECT_TRUE(fileCarries(name.name)) << c.given;
    EXPECT_EQ(mendName(c.given).name, name.name) << "the same way each time: " << c.given;
  }
}

// U+263A is code page 437's 01h, a control byte on the program's screen: it becomes a blank, and
// since the name looks the same before and after, the note names the character.
TEST(Names, APictureAtAControlBytesPlaceIsNamedInTheNote) {
  MendedName name = mendName("\xE2\x98\xBA NET \xE2\x99\xAA\xE2\x98\xBA");  // ☺ NET ♪☺
  EXPECT_EQ(name.name, "NET   ");
  ASSERT_FALSE(name.said.empty());
  EXPECT_EQ(
      name.said[0],
      "name \"  NET   \": \xE2\x98\xBA (U+263A), \xE2\x99\xAA (U+266A) are control characters on "
      "the program's screen, written as a blank");
  for (const char* picture : {"\xE2\x98\xBA", "\xE2\x8C\x82"})  // 01h and 7Fh
    EXPECT_NE(mendName(std::string("A") + picture).said[0].find(") is a control character"),
              std::string::npos)
        << picture;
}

TEST(Names, ScreenBytesComeBackAsTheUtf8TheyCameFrom) {
  for (int byte = 32; byte < 256; ++byte) {
    if (byte == 127) continue;
    std::string name = "A" + std::string(1, static_cast<char>(byte));
    EXPECT_EQ(mendName(utf8FromScreenBytes(name)).name, name) << "byte " << byte;
  }
}

TEST(Csv, QuotesLineEndsAndLineNumbers) {
  std::string text =
      "a,\"b,c\",\"say \"\"hi\"\"\"\r\n"
      "\r\n"
      "\"two\nlines\",x\n"
      "after,\"q\"tail\r"
      "last,";
  std::vector<CsvRecord> records = readCsv(text);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].fields, (std::vector<std::string>{"a", "b,c", "say \"hi\""}));
  EXPECT_EQ(records[0].line, 1);
  EXPECT_EQ(records[1].fields, (std::vector<std::string>{"two\nlines", "x"}));
  EXPECT_EQ(records[1].line, 3);
  EXPECT_EQ(records[2].fields, (std::vector<std::string>{"after", "qtail"}));
  EXPECT_EQ(records[2].line, 5);
  EXPECT_EQ(records[3].fields, (std::vector<std::string>{"last", ""}));
  EXPECT_EQ(records[3].line, 6);
}

// In a file whose lines end in CR alone, a CR inside quotes is a line of the file too, and a CR LF
// inside quotes one line, not two: the lines named after it stay the editor's.
TEST(Csv, LineEndsInsideQuotesCountOnceInEveryLineEndStyle) {
  struct Case {
    const char* text;
    std::vector<int> lines;
  } cases[] = {
      {"h\r\"a\rb\",x\rnext\rlast\r", {1, 2, 4, 5}},
      {"h\r\n\"a\r\nb\",x\r\nnext\r\n", {1, 2, 4}},
      {"h\n\"a\r\r\nb\"\nnext\n", {1, 2, 5}},
  };
  for (const Case& c : cases) {
    std::vector<int> lines;
    for (const CsvRecord& r : readCsv(c.text)) lines.push_back(r.line);
    EXPECT_EQ(lines, c.lines) << c.text;
  }
}

// A quote left open would take every later row as one field: the reader stops and names the line
// the quote opened on; quotes that close, around line ends or not, are read as ever.
TEST(Csv, AQuoteNeverClosedIsAnErrorNamingItsLine) {
  struct Case {
    const char* text;
    int line;
  } cases[] = {
      {"a,b\n1,\"open comment\n2,x\n3,y\n", 2},
      {"a,b\r\r\"x\"\"y\r2,x\r", 3},
      {"\"", 1},
  };
  for (const Case& c : cases) {
    try {
      readCsv(c.text);
      ADD_FAILURE() << "read whole: " << c.text;
    } catch (const ListError& e) {
      EXPECT_EQ(e.line, c.line) << c.text;
    }
  }
  EXPECT_EQ(readCsv("\"a\nb\",\"\"\n").back().fields, (std::vector<std::string>{"a\nb", ""}));
}

TEST(Csv, WrittenFieldsReadBackAsTheyWere) {
  std::vector<std::string> fields{"1", "Net, 40m", "say \"hi\"", "", "plain"};
  std::string line = csvLine(fields, "\r\n");
  EXPECT_EQ(line, "1,\"Net, 40m\",\"say \"\"hi\"\"\",,plain\r\n");
  std::vector<CsvRecord> back = readCsv(line);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].fields, fields);
}

// What the operator is told about a list, one line each: "line: text".
std::vector<std::string> told(const std::vector<Notice>& notices) {
  std::vector<std::string> out;
  for (const Notice& n : notices) out.push_back(std::to_string(n.line) + ": " + n.text);
  return out;
}

TEST(ChirpList, RowsTakenMappedAndLeftOutWithTheirLines) {
  // A BOM, a comment, columns in another order, an unknown column and LF line ends.
  std::string file =
      "\xEF\xBB\xBF# exported for the HF rig\n"
      "Location,Mode,Frequency,Name,Extra\n"
      "1,LSB,3.950000,EVENING NET,x\n"
      "2,NFM,29.600000,\"10m FM, calling\",x\n"
      "# a comment between rows\n"
      "3,FM,146.520000,2m calling,x\n"
      "4,DV,14.090500,D-STAR,x\n"
      "5,USB,,no frequency,x\n"
      ",USB,7.100000,no location,x\n"
      "7,USB,7.1234567,too fine,x\n"
      "8,,7.100000,no mode,x\n";
  ChannelList list = readChannelList(file);
  EXPECT_EQ(list.format, ListFormat::Chirp);
  ASSERT_EQ(list.channels.size(), 2u);
  EXPECT_EQ(list.channels[0].entry, (DirectoryEntry{"EVENING NET", "3950", "LSB"}));
  EXPECT_EQ(list.channels[0].location, 1);
  EXPECT_EQ(list.channels[0].line, 3);
  EXPECT_EQ(list.channels[1].entry, (DirectoryEntry{"10m FM, calling", "29600", "FM"}));
  EXPECT_EQ(told(list.notes), (std::vector<std::string>{"4: mode NFM taken as FM"}));
  EXPECT_EQ(told(list.leftOut),
            (std::vector<std::string>{
                "6: 146.520000 MHz (146520 kHz) is outside 100 to 29999.99 kHz",
                "7: mode \"DV\" is not one of LSB USB AM CW RTTY FM", "8: no frequency",
                "9: Location \"\" is not a whole number",
                "10: frequency \"7.1234567\" is not a number of MHz with at most six decimals",
                "11: no mode"}));
}

TEST(ChirpList, WithoutAModeColumnEveryRowIsFmAsChirpTakesIt) {
  ChannelList list = readChannelList("Location,Frequency\r\n1,29.6\r\n");
  ASSERT_EQ(list.channels.size(), 1u);
  EXPECT_EQ(list.channels[0].entry, (DirectoryEntry{"", "29600", "FM"}));
  EXPECT_EQ(told(list.notes),
            (std::vector<std::string>{"1: no Mode column: every row taken as FM, as CHIRP does"}));
}

// What an entry cannot hold of a row is said on the row's line: a split's transmit frequency and
// the scan's skip mark; a plain row says nothing.
TEST(ChirpList, ASplitsTransmitFrequencyAndASkipMarkAreSaidDropped) {
  std::string file =
      "Location,Name,Frequency,Duplex,Offset,Mode,Skip\n"
      "1,DX SPLIT,14.195000,split,14.225000,USB,\n"
      "2,BUSY NET,7.088000,,0.000000,LSB,S\n"
      "3,PLAIN,3.700000,,0.000000,LSB,\n"
      "4,10M RPT,29.620000,-,0.100000,FM,P\n";
  ChannelList list = readChannelList(file);
  ASSERT_EQ(list.channels.size(), 4u);
  EXPECT_EQ(list.channels[0].entry, (DirectoryEntry{"DX SPLIT", "14195", "USB"}));
  EXPECT_EQ(told(list.notes),
            (std::vector<std::string>{
                "2: Duplex split: only the receive frequency taken, the transmit frequency "
                "14.225000 MHz is dropped",
                "3: Skip \"S\" dropped: the directory has no skip mark, and the scan visits every "
                "entry",
                "5: Skip \"P\" dropped: the directory has no skip mark, and the scan visits every "
                "entry"}));
  EXPECT_TRUE(list.leftOut.empty());
}

TEST(RigmemList, HertzAndHamlibModes) {
  std::string file =
      "num,bank_num,channel_desc,vfo,ant,freq,mode,width,tx_freq,tx_mode,tx_width,split,"
      "rptr_shift,rptr_offs,tuning_step,rit,xit,funcs,ctcss_tone,ctcss_sql,dcs_code,dcs_sql,"
      "scan_group,flags,\n"
      "0,0,,MEM,0,0,,0,0,,0,off,None,0,0,0,0,0,0,0,0,0,0,0,\n"
      "1,0,FT8 20m,MEM,0,14074000,PKTUSB,3000,0,,0,off,None,0,0,0,0,0,0,0,0,0,0,0,\n"
      "2,0,WWV,MEM,0,10000000,AM,6000,0,,0,off,None,0,0,0,0,0,0,0,0,0,0,0,\n"
      "3,0,2m,MEM,0,145500000,FM,15000,0,,0,off,None,0,0,0,0,0,0,0,0,0,0,0,\n";
  ChannelList list = readChannelList(file);
  EXPECT_EQ(list.format, ListFormat::Rigmem);
  ASSERT_EQ(list.channels.size(), 2u);
  EXPECT_EQ(list.channels[0].entry, (DirectoryEntry{"FT8 20m", "14074", "USB"}));
  EXPECT_EQ(list.channels[1].entry, (DirectoryEntry{"WWV", "10000", "AM"}));
  EXPECT_EQ(told(list.notes), (std::vector<std::string>{"3: mode PKTUSB taken as USB"}));
  EXPECT_EQ(told(list.leftOut),
            (std::vector<std::string>{
                "2: no frequency", "5: 145500000 Hz (145500 kHz) is outside 100 to 29999.99 kHz"}));
}

TEST(ChannelLists, FilesThatAreNoListAreRefused) {
  for (const char* file : {"", "# only a comment\n", "Name,Frequency\n1,7.0\n",
                           "Location,Name\n1,x\n", "num,channel_desc\n1,x\n", "\xEF\xBB\xBF"}) {
    EXPECT_THROW(readChannelList(file), ListError) << file;
  }
}

}  // namespace
}  // namespace orvex::dirtool
