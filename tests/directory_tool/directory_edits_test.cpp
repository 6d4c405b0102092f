/*
 * Tests the operations on a station directory held in memory: writing it out as a CHIRP or rigmem
 * channel list, importing such a list, checking the text of the directory file, editing and
 * listing. A typical case builds a directory from a plain vector of entries, runs one operation
 * and turns the result back into vectors or text to compare. Entries are numbered from 1 and an
 * empty entry still holds its number, which is why many inputs have gaps. Files appear here as
 * strings of bytes, and what the tests share is constant.
 */
#include "directory_tool/directory_edits.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "civ/codes.h"

namespace orvex::dirtool {
namespace {

// An empty entry in the vector takes a number like any other, so {kNet, {}} gives a count of 2.
// The count is raised first because slots are numbered from 1.
StationDirectory directoryOf(const std::vector<DirectoryEntry>& entries) {
  StationDirectory d;
  for (const DirectoryEntry& e : entries) d.slot(++d.count) = e;
  return d;
}

std::vector<DirectoryEntry> entriesOf(const StationDirectory& d) {
  std::vector<DirectoryEntry> out;
  for (int k = 1; k <= d.count; ++k) out.push_back(d.entry(k));
  return out;
}

std::vector<std::string> told(const std::vector<Notice>& notices) {
  std::vector<std::string> out;
  for (const Notice& n : notices) out.push_back(std::to_string(n.line) + ": " + n.text);
  return out;
}

// Frequency and mode are the same for all channels made here, so tests tell them apart by name,
// Location and line.
Channel channel(int line, long long location, const char* name) {
  return {line, location, {name, "7030", "CW"}};
}

const DirectoryEntry kNet{"EVENING NET", "3950", "LSB"};
const DirectoryEntry kTime{"TIME SIGNAL", "10000", "AM"};

// A directory the entry editor can make: names of 1 to 30 characters it can type and the file
// carries, frequencies typed in their shortest form within the prompt's range, one of the six
// modes, entries left out between (never after the last one written).
StationDirectory editorDirectory(std::mt19937& random) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  StationDirectory d;
  int count = pick(0, 481);
  for (int k = 1; k <= count; ++k) {
    if (k < count && pick(0, 9) == 0) continue;
    std::string name;
    int length = pick(1, kLongestName);
    while (static_cast<int>(name.size()) < length) {
      int byte = pick(32, 255);
      // A comma or a leading quote would need quoting in the directory file, and a leading space
      // is refused too; a quote or a space further in is allowed. A refused byte is drawn again,
      // so the name still reaches its chosen length.
      if (byte == 127 || byte == ',' || (name.empty() && (byte == ' ' || byte == '"'))) continue;
      name += static_cast<char>(byte);
    }
    // In Hz, the range 100 to 29999.99 kHz. Rounding down to whole kHz cannot leave it, since the
    // lower end is itself a whole number of kHz: 7040123 becomes 7040000, and 100999 becomes
    // 100000.
    long long hertz = pick(100'000, 29'999'990);
    if (pick(0, 1)) hertz -= hertz % 1000;  // whole kHz, as most are typed
    d.slot(k) = {name, kilohertzText(hertz), std::string(modeNames[pick(0, 5)])};
  }
  d.count = count;
  return d;
}

TEST(RoundTrip, ExportThenImportGivesTheSameDirectoryFileByteForByte) {
  // A fixed seed makes the run number in a failure message enough to find the same directory again
  // with the same standard library.
  std::mt19937 random(20261221);
  for (int run = 0; run < 200; ++run) {
    StationDirectory original = editorDirectory(random);
    for (ListFormat format : {ListFormat::Chirp, ListFormat::Rigmem}) {
      std::vector<Notice> leftOut;
      std::string exported = format == ListFormat::Chirp ? chirpExport(original, leftOut)
                                                         : rigmemExport(original, leftOut);
      ASSERT_TRUE(leftOut.empty()) << "run " << run;
      ChannelList list = readChannelList(exported);
      ASSERT_EQ(list.format, format);
      EXPECT_TRUE(list.leftOut.empty()) << "run " << run;
      // The message is evaluated only when the expectation fails, so front() is not called on an
      // empty vector.
      EXPECT_TRUE(list.notes.empty()) << "run " << run << ": " << list.notes.front().text;
      // Replacing makes the Location the entry number, which is what brings the gaps back;
      // appending would close them up.
      ImportResult back = importChannels(StationDirectory{}, list, true);
      // Comparing the file's bytes covers the count line and the spelling of the frequencies,
      // where a comparison by value would let 3950.0 pass for 3950.
      ASSERT_EQ(directoryFileBytes(back.directory), directoryFileBytes(original))
          << "run " << run << (format == ListFormat::Chirp ? " chirp" : " rigmem");
    }
  }
}

// Frequencies go from kHz to MHz with six decimals, so 14090.5 becomes 14.090500. The empty entry
// 2 gives no row and no notice, and entry 3 keeps its number as Location. Quotes inside a name are
// doubled and the whole name is quoted.
TEST(Export, ChirpColumnsAsChirpWritesASimplexMemory) {
  StationDirectory d = directoryOf({kNet, {}, {"Say \"hi\"", "14090.5", "USB"}});
  std::vector<Notice> leftOut;
  EXPECT_EQ(
      chirpExport(d, leftOut),
      "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
      "RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\r\n"
      "1,EVENING NET,3.950000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,LSB,5.00,,50W,,,,,\r\n"
      "3,\"Say \"\"hi\"\"\",14.090500,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,USB,5.00,,"
      "50W,,,,,\r\n");
  EXPECT_TRUE(leftOut.empty());
}

// This format counts in Hz, so 10000 kHz is written 10000000. Its lines end in LF alone, and both
// the header and the row end with a comma.
TEST(Export, RigmemColumnsAsRigmemSaves) {
  std::vector<Notice> leftOut;
  EXPECT_EQ(rigmemExport(directoryOf({kTime}), leftOut),
            "num,bank_num,channel_desc,vfo,ant,freq,mode,width,tx_freq,tx_mode,tx_width,split,"
            "rptr_shift,rptr_offs,tuning_step,rit,xit,funcs,ctcss_tone,ctcss_sql,dcs_code,dcs_sql,"
            "scan_group,flags,\n"
            "1,0,TIME SIGNAL,MEM,0,10000000,AM,0,0,,0,off,None,0,0,0,0,0,0,0,0,0,0,0,\n");
}

// Each of the first five entries has one fault, and the good one comes last to show that the
// export carries on past them. The fourth decimal in 7040.1234 would be a tenth of a Hz, finer
// than the whole Hz the lists hold.
TEST(Export, EntriesACsvCannotCarryAreLeftOutAndNamed) {
  StationDirectory d = directoryOf({{"A", "", "USB"},
                                    {"B", "7040abc", "USB"},
                                    {"C", "7040.1234", "USB"},
                                    {"D", "35000", "USB"},
                                    {"E", "7040", "usb"},
                                    kNet});
  std::vector<Notice> leftOut;
  std::string text = chirpExport(d, leftOut);
  // Reading the text back counts its rows without the header: one, for kNet.
  EXPECT_EQ(readChannelList(text).channels.size(), 1u);
  std::vector<std::string> said;
  for (const Notice& n : leftOut) said.push_back(n.text);
  EXPECT_EQ(said, (std::vector<std::string>{
                      "entry 1: no frequency",
                      "entry 2: frequency \"7040abc\" is not a number of kHz with at most three "
                      "decimals",
                      "entry 3: frequency \"7040.1234\" is not a number of kHz with at most three "
                      "decimals",
                      "entry 4: frequency 35000 is outside 100 to 29999.99 kHz",
                      "entry 5: mode \"usb\" is not one of LSB USB AM CW RTTY FM"}));
}

// The rows come in as 30, 10, 20 and go in as 10, 20, 30. The empty entry 2 counts as the last
// entry: the new ones start at 3 and do not fill it.
TEST(Import, AppendedInLocationOrderAfterTheLastEntry) {
  ChannelList list;
  list.channels = {channel(2, 30, "C"), channel(3, 10, "A"), channel(4, 20, "B")};
  ImportResult result = importChannels(directoryOf({kNet, {}}), list, false);
  EXPECT_EQ(result.taken, 3);
  std::vector<std::string> names;
  for (const DirectoryEntry& e : entriesOf(result.directory)) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"EVENING NET", "", "A", "B", "C"}));
}

// Locations 3 and 1 become entries 3 and 1, with an empty entry 2 between them. The count falls
// from 4 to 3, so the old fourth entry goes as well.
TEST(Import, ReplacedTheLocationIsTheEntryNumberWhenItCanBe) {
  ChannelList list;
  list.channels = {channel(2, 3, "C"), channel(3, 1, "A")};
  ImportResult result = importChannels(directoryOf({kNet, kTime, kNet, kTime}), list, true);
  EXPECT_EQ(entriesOf(result.directory),
            (std::vector<DirectoryEntry>{list.channels[1].entry, {}, list.channels[0].entry}));
  EXPECT_TRUE(result.notes.empty());
}

// No entry can have number 0, so the Locations serve only for the order: 0 becomes entry 1 and 5
// becomes entry 2, without the gap. The note says so, since the numbers no longer match the
// radio's.
TEST(Import, ReplacedFromARadioThatCountsFromZeroTheEntriesAreNumberedFromOne) {
  ChannelList list;
  list.channels = {channel(2, 0, "A"), channel(3, 5, "B")};
  ImportResult result = importChannels(StationDirectory{}, list, true);
  EXPECT_EQ(result.directory.count, 2);
  EXPECT_EQ(result.directory.entry(2).name, "B");
  EXPECT_EQ(told(result.notes),
            (std::vector<std::string>{
                "0: Locations run from 0 to 5: entries numbered from 1 in Location order"}));
}

// The notice stands on the earlier line, the one that lost, and names the line that won.
TEST(Import, ALocationGivenTwiceKeepsTheLaterRow) {
  ChannelList list;
  list.channels = {channel(2, 1, "first"), channel(3, 1, "second")};
  ImportResult result = importChannels(StationDirectory{}, list, true);
  EXPECT_EQ(result.directory.count, 1);
  EXPECT_EQ(result.directory.entry(1).name, "second");
  EXPECT_EQ(told(result.leftOut),
            (std::vector<std::string>{"2: Location 1 is given again on line 3, which is taken"}));
}

TEST(Import, NoMoreThanFiveHundredEntries) {
  ChannelList list;
  for (int k = 1; k <= 3; ++k) list.channels.push_back(channel(k + 1, k, "X"));
  StationDirectory nearlyFull;
  nearlyFull.count = kDirectorySlots - 1;
  ImportResult result = importChannels(nearlyFull, list, false);
  EXPECT_EQ(result.taken, 1);
  EXPECT_EQ(result.directory.count, kDirectorySlots);
  EXPECT_EQ(told(result.leftOut),
            (std::vector<std::string>{"3: the directory is full (500 entries)",
                                      "4: the directory is full (500 entries)"}));
}

// Added after the last entry, a row the same as an entry already there (by name, mode and the
// frequency's value) is left out with the entry it repeats; a near one is taken. In place of every
// entry nothing is there to repeat.
TEST(Import, ARowTheSameAsAnEntryAlreadyThereIsLeftOut) {
  ChannelList list;
  // The first row differs from kNet only in how the frequency is spelled, so it is a repeat. The
  // next three differ in mode, in the case of the name and in frequency, and are taken. The last
  // repeats an entry that stands after a gap. Three entries and three rows taken make 6.
  list.channels = {{2, 1, {"EVENING NET", "3950.000", "LSB"}},
                   {3, 2, {"EVENING NET", "3950", "USB"}},
                   {4, 3, {"evening net", "3950", "LSB"}},
                   {5, 4, {"EVENING NET", "3951", "LSB"}},
                   {6, 5, kTime}};
  ImportResult appended = importChannels(directoryOf({kNet, {}, kTime}), list, false);
  EXPECT_EQ(appended.taken, 3);
  EXPECT_EQ(appended.alreadyThere, 2);
  EXPECT_EQ(appended.directory.count, 6);
  EXPECT_EQ(told(appended.leftOut),
            (std::vector<std::string>{
                "2: the same as entry 1 (name, frequency and mode), already there",
                "6: the same as entry 3 (name, frequency and mode), already there"}));
  ImportResult replaced = importChannels(directoryOf({kNet, {}, kTime}), list, true);
  EXPECT_EQ(replaced.taken, 5);
  EXPECT_EQ(replaced.alreadyThere, 0);
}

TEST(Check, EntriesTheSameAsAnEarlierOneAreNamed) {
  std::string file =
      " 5 \r\nEVENING NET,3950,LSB\r\nTIME SIGNAL,10000,AM\r\n,,\r\nEVENING NET,3950.0,LSB\r\n"
      "EVENING NET,3950,USB\r\n";
  EXPECT_EQ(checkFindings(file),
            (std::vector<std::string>{
                "ORVEX.DIR line 4: entry 3: no frequency (an empty entry; compact drops it)",
                "ORVEX.DIR line 5: entry 4: the same as entry 1 (name, frequency and mode): the "
                "list shows it twice"}));
}

TEST(Edits, DeleteCompactAndSort) {
  // Chosen so that plain text order gives the wrong answer: by bytes "Bravo" comes before "alpha",
  // and "14090.5" before "3525.125".
  DirectoryEntry a{"alpha", "7030", "CW"}, b{"Bravo", "3525.125", "CW"},
      c{"charlie", "14090.5", "USB"};
  // These two have nothing to sort by under one of the keys. They go after the entries that do and
  // before the empty ones, which stay in the count; only compact drops those.
  DirectoryEntry nameless{"", "1830", "CW"}, odd{"delta", "abc", "CW"};
  struct Case {
    const char* what;
    std::vector<DirectoryEntry> before;
    std::function<void(StationDirectory&)> edit;
    std::vector<DirectoryEntry> after;
  } cases[] = {
      {"delete one", {a, b, c}, [](StationDirectory& d) { deleteEntries(d, 2, 2); }, {a, c}},
      {"delete a run", {a, b, c, a}, [](StationDirectory& d) { deleteEntries(d, 1, 3); }, {a}},
      {"delete the last", {a, b}, [](StationDirectory& d) { deleteEntries(d, 2, 2); }, {a}},
      {"compact", {{}, a, {}, {}, b, {}}, [](StationDirectory& d) { compactEntries(d); }, {a, b}},
      {"sort by frequency",
       {c, {}, odd, a, b},
       [](StationDirectory& d) { sortEntries(d, SortKey::Frequency); },
       {b, a, c, odd, {}}},
      {"sort by name, upper and lower case alike",
       {c, nameless, {}, b, a},
       [](StationDirectory& d) { sortEntries(d, SortKey::Name); },
       {a, b, c, nameless, {}}},
  };
  for (const Case& k : cases) {
    StationDirectory d = directoryOf(k.before);
    k.edit(d);
    EXPECT_EQ(entriesOf(d), k.after) << k.what;
    // Slots beyond the count are empty again, so nothing stale comes back with a later edit.
    for (int s = d.count + 1; s <= static_cast<int>(k.before.size()); ++s)
      EXPECT_TRUE(isEmpty(d.entry(s))) << k.what << " slot " << s;
  }
}

TEST(Edits, StoredNamesTheFileCannotCarryAreMended) {
  StationDirectory d = directoryOf({{"A\rB", "7030", "CW"}, kNet});
  std::vector<Notice> said = mendStoredNames(d);
  EXPECT_EQ(d.entry(1).name, "A B");
  EXPECT_EQ(d.entry(2), kNet);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].line, 1);
}

TEST(Check, EveryEntryTheProgramCannotUseWithItsLineAndReason) {
  // The reader takes fields three at a time. Entry 8 takes EXTRA, COMMA and 7040 and leaves CW
  // behind, so entry 9 begins with that CW and goes on into the next line. That uses up the count
  // of 9, and the last two lines remain unread.
  std::string file =
      " 9 \r\n"
      "EVENING NET,3950,LSB\r\n"
      ",,\r\n"
      "NO FREQUENCY,,USB\r\n"
      "NOT A NUMBER,7040abc,USB\r\n"
      "TOO HIGH,30000,USB\r\n"
      "LOWER CASE,7040,usb\r\n"
      "A NAME THE LEFT HALF OF THE LIST CUTS,7040,CW\r\n"
      "EXTRA,COMMA,7040,CW\r\n"
      "SHIFTED,7050,CW\r\n"
      "UNREAD,7060,CW\r\n"
      "UNREAD TOO,7070,CW\r\n";
  EXPECT_EQ(
      checkFindings(file),
      (std::vector<std::string>{
          "ORVEX.DIR line 3: entry 2: no frequency (an empty entry; compact drops it)",
          "ORVEX.DIR line 4: entry 3: no frequency",
          "ORVEX.DIR line 5: entry 4: frequency \"7040abc\" is not a number of kHz",
          "ORVEX.DIR line 6: entry 5: frequency 30000 is outside 100 to 29999.99 kHz",
          "ORVEX.DIR line 7: entry 6: mode \"usb\" is not one of LSB USB AM CW RTTY FM",
          "ORVEX.DIR line 8: entry 7: name of 37 characters: the list shows only its first 36",
          "ORVEX.DIR line 9: entry 8: its fields lost their places: the line holds 4 fields "
          "where 3 belong (a comma too many or too few), so every later entry is read shifted",
          "ORVEX.DIR line 10: entry 9: its fields lost their places: they were read from other "
          "lines (an earlier line with a comma too many or too few)",
          "ORVEX.DIR lines 11 to 12: after the last of the 9 entries the count line gives: "
          "never read, and dropped at the next save"}));
  EXPECT_TRUE(checkFindings(directoryFileBytes(directoryOf({kNet, kTime}))).empty());
}

// The program's reader takes LF alone as a line end, as CR LF: such a file's entries are in their
// places, and only lines past the count are named.
TEST(Check, LinesEndedByLineFeedAloneAreNamedAsTheCause) {
  const std::string lf = "EVENING NET,3950,LSB\nTIME SIGNAL,10000,AM\n";
  // Shows first that the entries were read into their places, so that the empty list of findings
  // below means something.
  ASSERT_EQ(parseDirectoryFile(" 2 \r\n" + lf).entry(2), kTime);
  EXPECT_EQ(checkFindings(" 2 \r\n" + lf), std::vector<std::string>{});
  EXPECT_EQ(checkFindings(" 1 \r\n" + lf),
            std::vector<std::string>{"ORVEX.DIR lines 3 to 3: after the last of the 1 entries the "
                                     "count line gives: never read, and dropped at the next save"});
}

// The room is the width of the half less the number and the space on either side of it: 39 - 3 =
// 36 for entry 1, and 41 - 4 = 37 for entry 21. A third digit costs one more column.
TEST(Check, TheListGivesANameWhatItsHalfOfTheScreenLeaves) {
  EXPECT_EQ(listRoom(1), 36);    // " 1 " from column 1 to 39
  EXPECT_EQ(listRoom(21), 37);   // " 21 " from column 40 to 80
  EXPECT_EQ(listRoom(441), 34);  // " 441 " on the left
  EXPECT_EQ(listRoom(480), 36);  // " 480 " on the right
  EXPECT_EQ(listRoom(481), 0);   // never listed
}

// Names are padded to 30 columns counted in characters: byte 0x81 becomes two bytes of UTF-8 but
// still one column, so six characters are followed by 24 spaces. Entry 3 keeps its number when the
// empty entry 2 is not shown.
TEST(List, OneLinePerEntryEmptyOnesOnlyWhenAskedFor) {
  StationDirectory d = directoryOf({kNet, {}, {"Z\x81rich", "14090.5", "USB"}});
  EXPECT_EQ(
      listLines(d, false),
      (std::vector<std::string>{"  1  EVENING NET                          3950  LSB",
                                "  3  Z\xC3\xBCrich" + std::string(24, ' ') + "    14090.5  USB"}));
  EXPECT_EQ(listLines(d, true).size(), 3u);
  EXPECT_EQ(listLines(d, true)[1], "  2");
}

TEST(List, ControlCharactersOfAHandEditedFileReachNoTerminalOrCsv) {
  StationDirectory d = directoryOf({{"RED\x1B[31m\x07", "7030", "CW"}});
  // The escape becomes a space, and so does the bell, though here that space runs into the
  // padding. The CSV below has no padding and shows the second space by itself before the comma.
  EXPECT_EQ(listLines(d, false)[0].substr(0, 16), "  1  RED [31m   ");
  std::vector<Notice> leftOut;
  EXPECT_NE(chirpExport(d, leftOut).find("\n1,RED [31m ,7.030000,"), std::string::npos);
}

}  // namespace
}  // namespace orvex::dirtool
