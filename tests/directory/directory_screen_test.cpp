// The station directory screen run whole: the list and its pages, the prompt, tuning, the entry
// editor, the save on the way out, loading memory channels and the scan.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "civ/codes.h"
#include "directory/directory_file.h"
#include "platform/number_form.h"
#include "support/scenario.h"

namespace orvex::testing {
namespace {

const std::string kPrompt =
    "SELECTION, (E)DIT, (L)OAD A MEMORY, (B)LOCK LOAD MEMORIES, (S)CAN OR (Q)UIT? ";

// n entries "STATION k" on k MHz, mode k mod 6 (so every frame is easy to write down).
std::string stations(int n) {
  std::string file = " " + std::to_string(n) + " \r\n";
  for (int k = 1; k <= n; ++k)
    file += "STATION " + std::to_string(k) + "," + std::to_string(k * 1000) + "," +
            std::string(modeNames[k % 6]) + "\r\n";
  return file;
}

// "FE FE 28 02 " + body + " FD"
std::string frame(std::string_view body) { return "FE FE 28 02 " + std::string(body) + " FD"; }

std::string bcd(int n) {
  char h[3];
  std::snprintf(h, sizeof h, "%02X", bcdByte(n));
  return h;
}

// The four frames that write entry k of stations() into a channel.
std::vector<std::string> memoryWrite(int k, int channel) {
  return {frame("08 " + bcd(channel)), frame("05 00 00 00 " + bcd(k)),
          frame("06 0" + std::to_string(k % 6)), frame("09")};
}

struct TimedFrame {
  double time;  // when the program wrote it: its first byte is on the line 1/120 s later
  std::string bytes;
};

std::vector<TimedFrame> timedFrames(MemoryLine& line) {
  std::vector<TimedFrame> frames;
  std::string bytes;
  double start = 0;
  for (const SentByte& b : line.sent()) {
    if (bytes.empty()) start = b.time - MemoryLine::kByteTime;
    bytes.push_back(static_cast<char>(b.value));
    if (b.value != 0xFD) continue;
    frames.push_back({start, hex(bytes)});
    bytes.clear();
  }
  return frames;
}

std::vector<std::string> frames(Scenario& s) {
  std::vector<std::string> out;
  for (const TimedFrame& f : timedFrames(s.com1())) out.push_back(f.bytes);
  return out;
}

int tonesOf(const Scenario& s, double hertz) {
  return static_cast<int>(std::count_if(s.tones.tones.begin(), s.tones.tones.end(),
                                        [&](const RecordedTone& t) { return t.hertz == hertz; }));
}
int keyBeeps(const Scenario& s) { return tonesOf(s, 2500); }
int errorTones(const Scenario& s) { return tonesOf(s, 50); }

// The program at the directory prompt, with nothing sent and no tone so far.
void openDirectory(Scenario& s, const std::string& file) {
  s.files.put("ORVEX.DIR", file);
  s.keys.type("xT");
  ASSERT_EQ(s.run(), std::nullopt);
  ASSERT_EQ(s.text(25, 1, 77), kPrompt);
  s.com1().clearSent();
  s.tones.tones.clear();
}

TEST(DirectoryScreen, PageLayoutAndColoursByMonitorKind) {
  struct Case {
    float monitor;
    std::uint8_t body, title;
    int border;
  } cases[] = {{1, attribute(7, 1), attribute(4, 3), 1}, {0, attribute(7, 0), attribute(0, 7), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.monitor);
    Scenario s;
    s.files.put("ORVEX.PIF", settingsLine(1, 2, c.monitor, 1, 2));
    std::string file = " 40 \r\nEVENING NET,3950,LSB\r\n" + std::string(45, 'L') + ",7040,CW\r\n";
    for (int k = 3; k <= 40; ++k)
      file += k == 3    ? ",,\r\n"
              : k == 22 ? std::string(50, 'R') + ",1,CW\r\n"
                        : "N" + std::to_string(k) + ",1,CW\r\n";
    openDirectory(s, file);
    EXPECT_TRUE(s.program.services.flags.directoryOpen);
    EXPECT_EQ(s.text(1, 25, 27), " *** STATION DIRECTORY *** ");
    EXPECT_EQ(s.cell(1, 25).attribute, c.title);
    EXPECT_EQ(s.cell(1, 51).attribute, c.title);
    EXPECT_EQ(s.cell(1, 24).attribute, c.body);
    EXPECT_EQ(s.console.video().border(), c.border);
    EXPECT_EQ(s.row(2), std::string(80, ' '));
    EXPECT_EQ(s.row(3), (" 1 EVENING NET" + std::string(25, ' ') + " 21 N21").append(34, ' '));
    // Names longer than their column are cut there: every list row stays one screen line.
    EXPECT_EQ(s.row(4), " 2 " + std::string(36, 'L') + " 22 " + std::string(37, 'R'));
    EXPECT_EQ(s.text(5, 1, 40), " 3" + std::string(37, ' ') + " ") << "an empty entry: its number";
    EXPECT_EQ(s.text(22, 1, 4), " 20 ");
    EXPECT_EQ(s.text(22, 40, 8), " 40 N40 ");
    EXPECT_EQ(s.row(23), std::string(80, ' '));
    EXPECT_EQ(s.row(24), std::string(80, ' '));
    EXPECT_EQ(s.cell(3, 2).attribute, c.body);
    EXPECT_EQ(s.cell(25, 80).attribute, c.body);
    EXPECT_EQ(s.console.row(), 25);
    EXPECT_EQ(s.console.column(), 78) << "the reply goes after \"? \" in column 78";
  }
}

TEST(DirectoryScreen, RepliesThatTurnThePage) {
  Scenario s;
  openDirectory(s, stations(3));
  // Pages at 1, 41, ..., 441, then 1 again.
  for (int first = 41; first <= 441; first += 40) {
    s.keys.type("\r");
    s.run();
    std::string number = numberForm(static_cast<float>(first));
    EXPECT_EQ(s.text(3, 1, static_cast<int>(number.size())), number);
  }
  EXPECT_EQ(s.text(22, 40, 5), " 480 ");
  s.keys.type("\r");
  s.run();
  EXPECT_EQ(s.text(3, 1, 12), " 1 STATION 1");
  for (const char* reply : {"0", "481", "Z", "EDIT", "e5", "-3"}) {
    SCOPED_TRACE(reply);
    std::string before = s.text(3, 1, 5);
    s.keys.type(std::string(reply) + "\r");
    s.run();
    EXPECT_NE(s.text(3, 1, 5), before);
    EXPECT_EQ(s.text(25, 1, 77), kPrompt);
  }
  EXPECT_TRUE(frames(s).empty());
  EXPECT_EQ(keyBeeps(s), 12 + 6) << "a key beep for every reply";
}

// Every reply is typed on row 25: the list above it never moves, whatever is typed there.
TEST(DirectoryScreen, RepliesKeepToThePromptRow) {
  const std::string long200(200, 'W');
  struct Case {
    std::string keys;   // typed; no Enter unless given
    std::string field;  // columns 78 to 80
  } cases[] = {
      {"EDIT", "DIT"},  // sideways within the row, the cursor waiting at its end
      {"QUIT", "UIT"},
      {long200, "WWW"},
      {"QU\b\b7", "7  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.substr(0, 10));
    Scenario s;
    openDirectory(s, stations(3));
    std::vector<std::string> before;
    for (int r = 1; r <= 24; ++r) before.push_back(s.row(r));
    s.keys.type(c.keys);
    s.run();
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(s.row(r), before[r - 1]) << "row " << r;
    EXPECT_EQ(s.text(25, 1, 75), kPrompt.substr(0, 75));
    EXPECT_EQ(s.text(25, 78, 3), c.field);
    EXPECT_EQ(s.console.row(), 25);
  }
}

TEST(DirectoryScreen, RedoFromStartStandsOnThePromptRow) {
  Scenario s;
  openDirectory(s, stations(3));
  {
    // At the command prompt: two items where one is asked for.
    std::vector<std::string> before;
    for (int r = 1; r <= 24; ++r) before.push_back(s.row(r));
    s.keys.type("1,2\r");
    s.run();
    EXPECT_EQ(s.row(25), "Redo from start" + std::string(65, ' '));
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(s.row(r), before[r - 1]) << "row " << r;
    EXPECT_TRUE(frames(s).empty()) << "nothing tuned";
  }
  s.keys.type("E\r");
  s.run();
  std::vector<std::string> before;
  for (int r = 1; r <= 24; ++r) before.push_back(s.row(r));
  const double start = s.clock.now();
  s.keys.type("1,2\r");
  s.sleeper.endAt(start + 0.5);
  s.run();
  EXPECT_EQ(s.row(25), "Redo from start" + std::string(65, ' '));
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(s.row(r), before[r - 1]) << "row " << r;
  s.sleeper.endAt(24 * 3600.0);
  s.keys.type("7", start + 2);
  s.run();
  EXPECT_EQ(s.row(25), "DIRECTORY #? 7" + std::string(66, ' ')) << "asked again after a second";
  // A key typed while the message shows is the start of the next reply, not lost.
  s.keys.type("\b3,\r3\rNEW\r7040\rC");
  s.run();
  EXPECT_EQ(s.program.directory.entry(3).name, "NEW");
  EXPECT_EQ(s.text(25, 1, 77), kPrompt);
}

TEST(DirectoryScreen, TuningToAnEntry) {
  // Entries 5 to 10 hold frequencies (hand-edited) that are no number from 100 to 29999.99 kHz.
  const std::string file =
      " 11 \r\nA,3950,LSB\r\nB,7040,CW\r\n,,\r\nD,14070.15,PSK\r\nF,999999999,CW\r\nG,-7040,CW\r\n"
      "H,100000,CW\r\nI,nan,CW\r\nJ,0x1000,CW\r\nK,99.9,CW\r\nL,100,CW\r\nE,1,AM\r\n";
  struct Case {
    const char* reply;
    std::vector<std::string> frames;
  } cases[] = {
      {"1", {frame("05 00 00 95 03"), frame("06 00")}},
      {"2.5", {frame("05 00 00 04 07"), frame("06 03")}},  // halves go to the even entry
      {"1.5", {frame("05 00 00 04 07"), frame("06 03")}},
      {"3", {}},  // no frequency
      {"5", {}},  // no frequency the radio has: sent as none
      {"6", {}},
      {"7", {}},
      {"8", {}},
      {"9", {}},
      {"10", {}},
      {"11", {frame("05 00 00 10 00"), frame("06 03")}},
      {"12", {}},                        // above the count
      {"4", {frame("05 50 01 07 14")}},  // a mode of none of the six names sends no mode frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    Scenario s;
    openDirectory(s, file);
    std::string list = s.row(3);
    std::string panel = s.program.services.status.frequencyText;
    s.keys.type(std::string(c.reply) + "\r");
    s.run();
    std::vector<TimedFrame> sent = timedFrames(s.com1());
    EXPECT_EQ(frames(s), c.frames) << "no status request while the directory is open";
    if (sent.size() == 2) {
      EXPECT_NEAR(sent[1].time - sent[0].time, 0.2, 1e-9);
    }
    if (sent.size() == 1) {
      EXPECT_GE(s.clock.now() - sent[0].time, 0.2) << "the pacing stays";
    }
    EXPECT_EQ(s.row(3), list) << "the list is not redrawn";
    EXPECT_EQ(s.program.services.status.frequencyText, panel);
  }
}

TEST(DirectoryScreen, EditorRefusesAndAccepts) {
  const std::string name35 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789";
  struct Case {
    std::vector<std::string> keys;  // texts typed key by key, and extended keys
    int refusals;
    int n;
    DirectoryEntry entry;
    int count;
  } cases[] = {
      // 0.5 and 481.5 go to the even neighbours 0 and 482: refused, as the slot 0 is never shown.
      {{"0\r-1\r481.6\r0.5\r481.5\r481\r" + name35 + "\r99.9\r30000\r29999.99\r\r",
        extendedKey(scan::Up), "c"},
       5 + 2 + 2,
       481,
       {name35.substr(0, 30), "29999.99", "CW"},
       481},
      // A quoted name may hold a comma and leading blanks, which the file carries in quotes; a
      // comma or a leading blank in a frequency is a slip and refused.
      {{"0.6\r\r\"  SMITH, JOHN\"\r\"7040,5\"\r\" 7040\"\r100\rr"},
       3,
       1,
       {"  SMITH, JOHN", "100", "RTTY"},
       12},
      {{"15\rWWV\r7040.5\rA"}, 0, 15, {"WWV", "7040.5", "AM"}, 15},
      {{"1.5\rX\r\" 7040\"\r07040.50\rf"}, 1, 2, {"X", "07040.50", "FM"}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.front());
    Scenario s;
    openDirectory(s, stations(12));
    s.keys.type("\re\r");  // to the second page, then the editor (lower case)
    for (const std::string& keys : c.keys) {
      if (keys.front() == '\0')
        s.keys.key(keys);
      else
        s.keys.type(keys);
    }
    s.run();
    const StationDirectory& directory = s.program.directory;
    EXPECT_EQ(directory.entry(c.n), c.entry);
    EXPECT_EQ(directory.entry(0), DirectoryEntry{}) << "slot 0 is never written";
    EXPECT_EQ(directory.count, c.count);
    EXPECT_TRUE(directory.changed);
    if (c.n == 15) {
      EXPECT_EQ(directory.entry(13), DirectoryEntry{});
    }
    EXPECT_EQ(errorTones(s), c.refusals);
    EXPECT_EQ(keyBeeps(s), 2) << "the two replies only; no beep for the mode key";
    EXPECT_EQ(s.text(3, 1, 4), " 41 ") << "the page on view before E";
    EXPECT_EQ(s.text(25, 1, 77), kPrompt);
    EXPECT_TRUE(frames(s).empty());
  }
}

TEST(DirectoryScreen, ModeQuestionStandsWithoutQuestionMark) {
  Scenario s;
  openDirectory(s, stations(2));
  s.keys.type("E\r1\rA\r7040\r");
  s.run();
  EXPECT_EQ(s.row(25), "MODE  (L)SB (U)SB (A)M  (C)W (R)TTY (F)M  " + std::string(38, ' '));
  s.keys.type("\r");
  s.run();
  EXPECT_EQ(errorTones(s), 1);
  EXPECT_EQ(s.text(25, 1, 42), "MODE  (L)SB (U)SB (A)M  (C)W (R)TTY (F)M  ");
}

TEST(DirectoryScreen, QuitSavesOnlyAfterTheEditor) {
  struct Case {
    const char* keys;
    bool saves;
  } cases[] = {{"\r1\rS\r", false}, {"E\r2\rTIME SIGNAL\r10000\rA", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Scenario s;
    openDirectory(s, " 2 \r\nEVENING NET,3950,LSB\r\nTIME SIGNAL,10000,AM\r\n");
    s.keys.type(c.keys);
    if (!c.saves) s.keys.type("x", s.clock.now() + 5);  // end the scan
    s.keys.type("Q\r");
    s.run();
    EXPECT_EQ(s.files.attempts("ORVEX.DIR", MemoryFiles::Op::Write), c.saves ? 1 : 0);
    // Written back unchanged, but written.
    EXPECT_EQ(s.files.content("ORVEX.DIR"),
              " 2 \r\nEVENING NET,3950,LSB\r\nTIME SIGNAL,10000,AM\r\n");
    EXPECT_FALSE(s.program.directory.changed);
    EXPECT_FALSE(s.program.services.flags.directoryOpen);
    EXPECT_EQ(s.text(1, 1, 11), "COLOUR MAIN");
    EXPECT_EQ(s.console.windowTop(), 19);
    std::vector<std::string> sent = frames(s);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2], frame("03")) << "the status request after Q";
    EXPECT_EQ(sent.back(), frame("04"));
  }
}

TEST(DirectoryScreen, SavingMessageInTheNormalColours) {
  Scenario s;
  openDirectory(s, stations(1));
  s.program.directory.changed = true;
  saveDirectory(s.program.services, s.program.directory);
  EXPECT_EQ(s.row(25),
            std::string(23, ' ') + "Saving ** STATION DIRECTORY **" + std::string(27, ' '));
  EXPECT_EQ(s.cell(25, 24).attribute, attribute(7, 0));
  EXPECT_EQ(s.cell(1, 1).attribute, attribute(7, 0));
  EXPECT_EQ(s.console.video().border(), 0);
  EXPECT_FALSE(s.program.directory.changed);
}

TEST(DirectoryScreen, WriteProtectedSaveWaitsForTheProtectionToGo) {
  Scenario s;
  const std::string old = stations(2);
  openDirectory(s, old);
  s.files.inject("ORVEX.DIR", MemoryFiles::Op::Write, errnum::PermissionDenied, 2);
  s.keys.type("E\r3\rNEW\r1830\rL\rQ\r");
  s.run();
  EXPECT_EQ(s.text(1, 1, 44), "Disk write protected. Change and press ENTER");
  EXPECT_EQ(s.files.content("ORVEX.DIR"), old) << "the old file stays whole meanwhile";
  EXPECT_TRUE(s.program.directory.changed);
  EXPECT_TRUE(s.program.services.flags.directoryOpen);
  s.keys.type("\r");
  s.run();
  EXPECT_EQ(s.text(1, 1, 44), "Disk write protected. Change and press ENTER");
  EXPECT_EQ(s.files.content("ORVEX.DIR"), old);
  s.keys.type("\r");  // the protection is gone now
  s.run();
  EXPECT_EQ(s.files.content("ORVEX.DIR"), " 3 \r\n" + old.substr(5) + "NEW,1830,LSB\r\n");
  EXPECT_FALSE(s.program.directory.changed);
  EXPECT_FALSE(s.program.services.flags.directoryOpen);
  EXPECT_EQ(s.text(1, 1, 11), "COLOUR MAIN");
}

TEST(DirectoryScreen, LoadSingleMemory) {
  Scenario s;
  openDirectory(s, stations(12));
  s.program.services.status.frequencyText = " 14250.5 KHz";
  // Channel 27 and 0 are refused, and so is entry 13, which has no frequency: both asked again.
  s.keys.type("L\r12\r27\r12\r0\r13\r5\r481\r1\r12\r26\r");
  s.run();
  EXPECT_EQ(frames(s), memoryWrite(12, 26));
  std::vector<TimedFrame> sent = timedFrames(s.com1());
  for (std::size_t i = 1; i < sent.size(); ++i) {
    EXPECT_NEAR(sent[i].time - sent[i - 1].time, 0.2, 1e-9);
  }
  EXPECT_EQ(errorTones(s), 4);
  EXPECT_EQ(s.program.services.status.selectedMemory, 26);
  EXPECT_EQ(s.program.services.status.frequencyText, " 14250.5 KHz");
  EXPECT_EQ(s.text(25, 1, 77), kPrompt);
}

// Row 25 as each channel select goes out (the last one being the select of channel 1), for the
// progress line of B.
class ProgressLines {
 public:
  explicit ProgressLines(Scenario& s)
      : peer_([this, &s](std::uint8_t b, double, MemoryLine&) {
          heard_.push_back(static_cast<char>(b));
          if (b != 0xFD) return;
          if (heard_.size() == 7 && heard_[4] == 0x08) {
            std::string row = s.row(25);
            lines.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
          }
          heard_.clear();
        }) {
    s.com1().setPeer(&peer_);
  }
  std::vector<std::string> lines;

 private:
  std::string heard_;
  FunctionPeer peer_;
};

std::string loadingLine(int channel) {
  return "LOADING MEMORY # " + numberForm(static_cast<float>(channel)) + " (<ESC> TO HALT)";
}

TEST(DirectoryScreen, LoadMemoryBlock) {
  struct Case {
    std::string keys;
    int refusals;
    std::vector<std::pair<int, int>> written;  // entry, channel
  } cases[] = {
      {"5\r5\r26\r", 0, {{5, 26}}},
      {"1\r26\r2\r1\r", 1, {}},  // filled below: 1..26 into 1..26
      {"7\r3\r9\r1\r", 1, {{7, 1}, {8, 2}, {9, 3}}},
      {"0\r481\r2\r1\r30\r28\r3\r0\r-1\r26\r25\r", 8, {{2, 25}, {3, 26}}},
  };
  cases[1].written.clear();
  for (int k = 1; k <= 26; ++k) cases[1].written.push_back({k, k});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Scenario s;
    openDirectory(s, stations(30));
    ProgressLines progress(s);
    s.keys.type("B\r" + c.keys);
    s.run();
    std::vector<std::string> expected;
    std::vector<std::string> lines;
    for (auto [k, channel] : c.written) {
      std::vector<std::string> four = memoryWrite(k, channel);
      expected.insert(expected.end(), four.begin(), four.end());
      lines.push_back(loadingLine(channel));
    }
    expected.push_back(frame("08 01"));
    lines.push_back(lines.back());
    EXPECT_EQ(frames(s), expected);
    EXPECT_EQ(progress.lines, lines) << "the channel about to be written";
    EXPECT_EQ(errorTones(s), c.refusals);
    EXPECT_EQ(s.program.services.status.selectedMemory, 1);
    EXPECT_EQ(s.text(25, 1, 77), kPrompt);
  }
}

TEST(DirectoryScreen, BlockLoadHaltsOnEscapeAndPassesOverEmptyEntries) {
  Scenario s;
  openDirectory(s, " 3 \r\nA,1000,LSB\r\n,,\r\nC,3000,CW\r\n");
  s.keys.type("B\r1\r3\r5\r");
  s.run();
  std::vector<std::string> expected = {
      frame("08 05"), frame("05 00 00 00 01"), frame("06 00"), frame("09"),
      frame("08 07"), frame("05 00 00 00 03"), frame("06 03"), frame("09"),
      frame("08 01")};
  EXPECT_EQ(frames(s), expected) << "entry 2 passed over, channel 6 left as it was";

  s.com1().clearSent();
  s.tones.tones.clear();
  s.keys.type("B\r1\r3\r1\r\x1b");  // ESC waiting before the first entry
  s.run();
  EXPECT_EQ(frames(s), std::vector<std::string>{frame("08 01")});
  EXPECT_EQ(keyBeeps(s), 2) << "the reply B and the ESC";
}

// An entry passed over adds nothing to the progress line: it still names the last channel
// written when the run ends on such entries.
TEST(DirectoryScreen, BlockLoadNamesOnlyTheChannelsItWrites) {
  Scenario s;
  openDirectory(s, " 4 \r\nA,1000,LSB\r\nC,3000,CW\r\n,,\r\nD,40000,USB\r\n");
  ProgressLines progress(s);
  s.keys.type("B\r1\r4\r5\r");
  s.run();
  EXPECT_EQ(progress.lines,
            (std::vector<std::string>{loadingLine(5), loadingLine(6), loadingLine(6)}));
}

// The scan: the time of each frequency frame and which entry it tuned.
struct Visit {
  double time;
  std::string frequency;
};
std::vector<Visit> visits(Scenario& s) {
  std::vector<Visit> out;
  for (const TimedFrame& f : timedFrames(s.com1()))
    if (f.bytes.substr(12, 2) == "05") out.push_back({f.time, f.bytes.substr(15, 11)});
  return out;
}

// ESC at any question of E, L and B, or while its answer is typed, leaves the command at once:
// nothing written to the table, nothing sent, the directory prompt back.
TEST(DirectoryScreen, EscapeLeavesTheEditorAndBothLoads) {
  struct Case {
    const char* keys;
    int refusals;
  } cases[] = {
      {"E\r\x1b", 0},
      {"E\r12\x1b", 0},
      {"E\r0\r\x1b", 1},
      {"E\r1\rNEW\x1b", 0},
      {"E\r1\r\r\x1b", 1},
      {"E\r1\rNEW\r70\x1b", 0},
      {"E\r1\rNEW\r7040\r\x1b", 0},
      {"E\r1\rNEW\r7040\rZ\x1b", 1},
      {"L\r\x1b", 0},
      {"L\r5\x1b", 0},
      {"L\r5\r\x1b", 0},
      {"L\r5\r27\r\x1b", 1},
      {"L\r5\r27\r5\r2\x1b", 1},
      {"B\r\x1b", 0},
      {"B\r1\r\x1b", 0},
      {"B\r1\r3\r\x1b", 0},
      {"B\r1\r3\r2\x1b", 0},
      {"B\r1\r3\r30\r\x1b", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Scenario s;
    openDirectory(s, stations(12));
    const StationDirectory before = s.program.directory;
    s.keys.type(c.keys);
    s.run();
    EXPECT_EQ(s.text(25, 1, 77), kPrompt);
    EXPECT_EQ(s.program.directory.entries, before.entries);
    EXPECT_EQ(s.program.directory.count, 12);
    EXPECT_FALSE(s.program.directory.changed) << "nothing to save";
    EXPECT_TRUE(frames(s).empty());
    EXPECT_EQ(errorTones(s), c.refusals);
    s.keys.type("Q\r");
    s.run();
    EXPECT_EQ(s.files.attempts("ORVEX.DIR", MemoryFiles::Op::Write), 0);
  }
}

// A frequency the radio cannot have (hand-edited) is no frequency: L refuses the entry, B and the
// scan pass over it, and nothing of it reaches the radio.
TEST(DirectoryScreen, EntryWithAFrequencyOutOfRangeIsNotSent) {
  for (const char* bad : {"999999999", "-7040", "100000", "nan", "0x1000", "1E309", "99.99"}) {
    SCOPED_TRACE(bad);
    Scenario s;
    openDirectory(s, " 3 \r\nA,1000,LSB\r\nBAD," + std::string(bad) + ",CW\r\nC,3000,CW\r\n");
    s.keys.type("L\r2\r5\r1\r5\r");
    s.run();
    std::vector<std::string> expected = {frame("08 05"), frame("05 00 00 00 01"), frame("06 00"),
                                         frame("09")};
    EXPECT_EQ(frames(s), expected);
    EXPECT_EQ(errorTones(s), 1) << "refused, both questions asked again";

    s.com1().clearSent();
    s.keys.type("B\r1\r3\r5\r");
    s.run();
    expected.insert(expected.end(), {frame("08 07"), frame("05 00 00 00 03"), frame("06 03"),
                                     frame("09"), frame("08 01")});
    EXPECT_EQ(frames(s), expected) << "entry 2 passed over, channel 6 left as it was";

    s.com1().clearSent();
    double start = s.clock.now();
    s.keys.type("S\r");
    s.keys.type("X", start + 5);
    s.run();
    std::vector<Visit> v = visits(s);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].frequency, "00 00 00 01");
    EXPECT_EQ(v[1].frequency, "00 00 00 03");
  }
}

// The save after a load that left part of the file unread keeps the replaced file, says so on
// row 25, and does it only once.
TEST(DirectoryScreen, SaveKeepsTheOldFileWhenTheLoadLeftPartOfItUnread) {
  struct Case {
    std::string file;
    bool kept;
  } cases[] = {
      {" 1 \r\nA,1000,CW\r\nB,2000,CW\r\n", true},
      {"\xEF\xBB" + stations(2), true},
      {"\xEF\xBB\xBF" + stations(2), false},
      {stations(2), false},
  };
  const std::string note = "THE OLD ORVEX.DIR IS KEPT AS ORVEX.DIR.bak: IT HELD WHAT WAS NOT READ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Scenario s;
    openDirectory(s, c.file);
    s.keys.type("E\r3\rNEW\r1830\rLQ\r");
    s.sleeper.endAt(s.clock.now() + 1);
    s.run();
    EXPECT_EQ(s.files.content("ORVEX.DIR").substr(0, 5), " 3 \r\n");
    EXPECT_EQ(s.files.has("ORVEX.DIR.bak"), c.kept);
    if (c.kept) {
      EXPECT_EQ(s.files.content("ORVEX.DIR.bak"), c.file);
      EXPECT_EQ(s.row(25), note + std::string(80 - note.size(), ' '));
    }
    s.sleeper.endAt(24 * 3600.0);
    s.run();
    EXPECT_EQ(s.text(1, 1, 11), "COLOUR MAIN");
    // The next save has nothing left to lose: the copy stays as it is.
    s.files.put("ORVEX.DIR.bak", "MINE");
    s.keys.type("TE\r4\rMORE\r1840\rLQ\r");
    s.run();
    EXPECT_EQ(s.files.content("ORVEX.DIR").substr(0, 5), " 4 \r\n");
    EXPECT_EQ(s.files.content("ORVEX.DIR.bak"), "MINE");
  }
  {
    // The file is not replaced before its copy is safe: a failing copy goes to the recovery.
    Scenario s;
    const std::string old = " 1 \r\nA,1000,CW\r\nB,2000,CW\r\n";
    openDirectory(s, old);
    s.files.inject("ORVEX.DIR.bak", MemoryFiles::Op::Write, errnum::PermissionDenied, 1);
    s.keys.type("E\r3\rNEW\r1830\rLQ\r");
    s.run();
    EXPECT_EQ(s.text(1, 1, 44), "Disk write protected. Change and press ENTER");
    EXPECT_EQ(s.files.content("ORVEX.DIR"), old);
    s.keys.type("\r");
    s.run();
    EXPECT_EQ(s.files.content("ORVEX.DIR.bak"), old);
    EXPECT_EQ(s.files.content("ORVEX.DIR").substr(0, 5), " 3 \r\n");
  }
  // A file gone since the load leaves nothing to keep, and row 25 claims no copy.
  Scenario s;
  openDirectory(s, " 1 \r\nA,1000,CW\r\nB,2000,CW\r\n");
  s.files.remove("ORVEX.DIR");
  s.keys.type("E\r3\rNEW\r1830\rLQ\r");
  s.sleeper.endAt(s.clock.now() + 1);
  s.run();
  EXPECT_FALSE(s.files.has("ORVEX.DIR.bak"));
  EXPECT_EQ(s.row(25).find("ORVEX.DIR.bak"), std::string::npos) << s.row(25);
}

TEST(DirectoryScreen, ScanVisitsEveryEntryInTurnUntilX) {
  Scenario s;  // scan delay 2 s
  openDirectory(s, stations(3));
  s.com1().setEcho(false);  // so that only keys and deadlines wake the program
  long sleeps = s.sleeper.sleeps();
  double start = s.clock.now();
  s.keys.type("S\r");
  s.keys.type("x", start + 7.5);
  s.run();
  std::vector<Visit> v = visits(s);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].frequency, "00 00 00 01");
  EXPECT_EQ(v[1].frequency, "00 00 00 02");
  EXPECT_EQ(v[2].frequency, "00 00 00 03");
  EXPECT_EQ(v[3].frequency, "00 00 00 01");
  for (std::size_t i = 1; i < v.size(); ++i)  // frame, 0.2 s, frame, then the dwell of 2 s
    EXPECT_NEAR(v[i].time - v[i - 1].time, 2.2, 1e-9);
  EXPECT_EQ(keyBeeps(s), 2) << "the reply S, and one for x";
  EXPECT_EQ(s.text(25, 1, 77), kPrompt);
  EXPECT_LE(s.sleeper.sleeps() - sleeps, 4 * 3 + 2) << "each step sleeps at the poll point";
}

TEST(DirectoryScreen, ScanPauses) {
  struct Case {
    const char* resume;
    int beeps;
    std::size_t visits;
  } cases[] = {{"k", 1 + 2 + 1, 2}, {" ", 1 + 2 + 1, 2}, {"X", 1 + 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resume);
    Scenario s;
    openDirectory(s, stations(3));
    double start = s.clock.now();
    s.keys.type("S\r");
    s.keys.type(" ", start + 0.5);
    s.keys.type(c.resume, start + 5.5);  // a pause longer than the dwell
    s.keys.type("X", start + 5.7);
    s.run();
    std::vector<Visit> v = visits(s);
    ASSERT_EQ(v.size(), c.visits);
    // The pause counts in the dwell: the next entry follows the resume at once.
    if (v.size() == 2) {
      EXPECT_NEAR(v[1].time, start + 5.5, 1e-9);
    }
    EXPECT_EQ(keyBeeps(s), c.beeps);
  }
}

TEST(DirectoryScreen, ScanRowShowsTheEntry) {
  Scenario s;
  openDirectory(s, " 3 \r\nABCDEFGHIJKLMNOPQRSTUVWXYZ,3950,LSB\r\nNO FREQUENCY,,\r\nC,1,X\r\n");
  double start = s.clock.now();
  // Keys other than SPACE and X are dropped: each lets the scan be looked at from its time on.
  s.keys.type("S\r");
  s.keys.type("k", start + 1);
  s.run();
  const std::string hint = "[SPACE]-START/STOP;  X-EXIT ";
  EXPECT_EQ(s.row(25), " 1 -> ABCDEFGHIJKLMNOPQ" + std::string(4, ' ') + " - 3950 KHz " +
                           std::string(4, ' ') + "- LSB" + std::string(4, ' ') + hint);
  s.keys.type("k", start + 3);
  s.run();
  const std::string second = " 2 -> NO FREQUENCY" + std::string(9, ' ') + " -  KHz " +
                             std::string(8, ' ') + "- " + std::string(7, ' ') + hint;
  EXPECT_EQ(s.row(25), second);
  EXPECT_EQ(visits(s).size(), 1u) << "nothing sent for an entry without a frequency";
  s.keys.type("k", start + 4.1);
  s.run();
  EXPECT_EQ(s.row(25), second) << "it is shown for its dwell";
  s.keys.type("X");
  s.run();
  EXPECT_EQ(s.text(25, 1, 77), kPrompt);
}

TEST(DirectoryScreen, ScanOfAnEmptyDirectoryReturnsToThePrompt) {
  Scenario s;
  openDirectory(s, " 0 \r\n");
  double start = s.clock.now();
  s.keys.type("S\r");
  s.sleeper.endAt(start + 1);
  s.run();
  EXPECT_EQ(s.text(25, 1, 39), "THE DIRECTORY IS EMPTY: NOTHING TO SCAN");
  s.sleeper.endAt(24 * 3600.0);
  s.run();
  EXPECT_EQ(s.text(25, 1, 77), kPrompt);
  EXPECT_TRUE(frames(s).empty());
}

TEST(DirectoryScreen, ScanDelayOfZeroDwellsHalfASecond) {
  Scenario s;
  s.files.put("ORVEX.PIF", settingsLine(1, 2, 1, 1, 0));
  openDirectory(s, stations(2));
  double start = s.clock.now();
  s.keys.type("S\r");
  s.keys.type("X", start + 2);
  s.run();
  std::vector<Visit> v = visits(s);
  ASSERT_GE(v.size(), 3u);
  EXPECT_NEAR(v[1].time - v[0].time, 0.7, 1e-9);
}

// However small the scan delay (hand-edited), each step looks at the keyboard.
TEST(DirectoryScreen, TinyScanDelayStillStopsOnX) {
  for (const char* key : {"X", " "}) {
    SCOPED_TRACE(key);
    Scenario s;
    s.files.put("ORVEX.PIF", settingsLine(1, 2, 1, 1, 1e-20f));
    openDirectory(s, stations(3));
    double start = s.clock.now();
    s.keys.type("S\r");
    s.keys.type(key, start + 1);
    s.keys.type("X", start + 3);  // ends the pause
    s.sleeper.endAt(start + 10);
    s.run();
    EXPECT_EQ(s.text(25, 1, 77), kPrompt);
    ASSERT_FALSE(visits(s).empty());
    EXPECT_LT(visits(s).back().time, start + 1.3);
  }
}

TEST(DirectoryScreen, WithStatusCheckingOffThePanelShowsTheLastEntryTuned) {
  for (const char* keys : {"1\rQ\r", "S\r"}) {
    SCOPED_TRACE(keys);
    Scenario s;
    s.keys.type("x");
    s.run();
    s.program.services.status.statusCheckingDisabled = true;
    s.files.put("ORVEX.DIR", "");  // read at start-up only
    s.program.directory = parseDirectoryFile(" 2 \r\nA,7040,CW\r\nB,3950,LSB\r\n");
    double start = s.clock.now();
    s.keys.type("T");
    s.keys.type(keys);
    if (std::string(keys) == "S\r") s.keys.type("XQ\r", start + 3);  // on entry 2
    s.run();
    const RadioStatus& status = s.program.services.status;
    bool scan = std::string(keys) == "S\r";
    EXPECT_EQ(status.frequencyText, scan ? "3950 KHz" : "7040 KHz");
    EXPECT_EQ(status.modeText, scan ? "LSB" : "CW");
    EXPECT_EQ(s.text(25, 1, 19), scan ? " VFO FREQ->3950 KHz" : " VFO FREQ->7040 KHz");
    EXPECT_EQ(s.text(1, 1, 11), "COLOUR MAIN");
  }
}

}  // namespace
}  // namespace orvex::testing
