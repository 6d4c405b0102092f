/*
 * Runs the directory command line on a station folder kept in memory and checks the exit code, the
 * two output streams and the bytes left in ORVEX.DIR. A run sends its arguments through the parser
 * to the command, which reaches the files, the lock and the streams through a Station made for
 * that run. Files and counters last from one run to the next on the same folder, while the streams
 * are cleared, so several tests build on what an earlier run left. The test of real paths at the
 * end works on the disk instead.
 */
#include "directory_tool/directory_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/memory_record.h"
#include "directory/directory_file.h"
#include "directory_tool/path_files.h"
#include "platform/error.h"
#include "platform/linux/station_lock.h"
#include "platform/virtual/memory_files.h"

namespace orvex::dirtool {
namespace {

// The usual starting file: a count line, then one line for each entry, with CR LF line ends. Tests
// compare ORVEX.DIR with it to show that nothing changed.
const char kTwoEntries[] = " 2 \r\nEVENING NET,3950,LSB\r\nTIME SIGNAL,10000,AM\r\n";
// The import finds its columns with these four alone; the many others of a full CHIRP export may
// be absent.
const char kChirpHeader[] = "Location,Name,Frequency,Mode\r\n";

// Files that count every use of ORVEX.DIR made while the station lock was not held.
struct WatchedFiles : MemoryFiles {
  bool lockHeld = false;
  int unlockedUses = 0;
  std::string readFile(const std::string& name) override {
    // The comparison adds 1 or 0. It comes before the call it watches, so a use that throws is
    // counted too.
    unlockedUses += name == kDirectoryFile && !lockHeld;
    return MemoryFiles::readFile(name);
  }
  void replaceFile(const std::string& name, std::string_view bytes) override {
    unlockedUses += name == kDirectoryFile && !lockHeld;
    MemoryFiles::replaceFile(name, bytes);
  }
};

// A station folder in memory, its lock free unless `busy` names a holder.
struct Folder {
  WatchedFiles files;
  long busy = 0;  // the process holding the folder's lock; 0 when free
  std::string lockFault;
  int locks = 0;
  std::ostringstream out, err;

  int run(const std::vector<std::string>& args) {
    // Both streams are emptied first, so a test compares the text of its latest run alone. The
    // counters are not reset.
    out.str("");
    err.str("");
    Station station{files,
                    [this] {
                      // A holder is reported before any other fault, so a test that wants
                      // lockFault to be thrown must set busy back to 0.
                      if (busy != 0) throw StationBusy(".", busy);
                      if (!lockFault.empty()) throw std::runtime_error(lockFault);
                      // Counts the locks that were granted; a refused one has thrown by now.
                      ++locks;
                      files.lockHeld = true;
                      // A shared_ptr runs its deleter even when the pointer it holds is null. The
                      // lock therefore counts as held exactly until the command lets go of its
                      // last copy, also when it leaves by an exception.
                      return std::shared_ptr<void>(nullptr,
                                                   [this](void*) { files.lockHeld = false; });
                    },
                    out, err};
    return runCommand(parseArguments(args), station);
  }
  // Counts over the folder's whole life. Putting a file in place from a test does not count, so 0
  // means that no command tried to write ORVEX.DIR.
  int writes() const { return files.attempts(kDirectoryFile, MemoryFiles::Op::Write); }
};

// An option is refused for a command it does not belong to, even though another command takes it:
// --replace is good for import but not for list. Values may follow as a separate word or after an
// equals sign.
TEST(Arguments, RefusedWithTheReason) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command frobnicate"},
      {{"list", "--replace"}, "--replace is not an option of list"},
      {{"export", "--format", "xml"}, "--format is chirp or rigmem, not xml"},
      {{"sort", "--by"}, "--by needs a value"},
      {{"sort", "--by=date"}, "--by is frequency or name, not date"},
      {{"list", "-x"}, "unknown option -x"},
  };
  for (const Case& c : cases) {
    try {
      parseArguments(c.args);
      // Reached only when the parser accepted the arguments, which would otherwise pass unnoticed.
      ADD_FAILURE() << c.says;
    } catch (const ArgumentError& e) {
      EXPECT_EQ(std::string(e.what()), c.says);
    }
  }
  // Options may stand before the command, and after its operand as well.
  Arguments a = parseArguments({"-C", "/station", "import", "x.csv", "--dry-run", "--replace"});
  EXPECT_EQ(a.folder, "/station");
  EXPECT_EQ(a.operands, std::vector<std::string>{"x.csv"});
  EXPECT_TRUE(a.replace && a.dryRun);
  EXPECT_TRUE(parseArguments({"--version"}).version);
}

// A file name is whatever the operator's shell passed: its escape sequences are shown, not sent
// to the terminal.
TEST(Commands, MessagesShowControlCharactersEscaped) {
  Folder folder;
  folder.files.put(kDirectoryFile, kTwoEntries);
  // No such file exists, so the error message has to quote the name. The escape is shown as \e and
  // the bell as \x07.
  EXPECT_EQ(folder.run({"import", "\x1b]0;PWNED\a.csv"}), kExitFailed);
  EXPECT_NE(folder.err.str().find("\\e]0;PWNED\\x07.csv"), std::string::npos) << folder.err.str();
  // Finding the escaped form is not enough: the raw bytes must not stand anywhere else in the
  // message.
  EXPECT_EQ(folder.err.str().find_first_of("\x1b\a"), std::string::npos);
}

// The cases share one folder, so the write count and the bytes checked after the loop cover the
// whole table.
TEST(Commands, OperandsThatAreWrongFailAndWriteNothing) {
  Folder folder;
  folder.files.put(kDirectoryFile, kTwoEntries);
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"delete", "3"}, "ORVEX.DIR holds 2 entries: there is no entry 3\n"},
      {{"delete", "2-1"}, "delete takes N or N-M with 1 <= N <= M, not 2-1\n"},
      {{"delete", "0"}, "delete takes N or N-M with 1 <= N <= M, not 0\n"},
      {{"import"}, "import needs the FILE of a channel list\n"},
      {{"import", "missing.csv"}, "missing.csv: File not found\n"},
      {{"list", "extra"}, "list takes no operand extra\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(folder.run(c.args), kExitFailed) << c.says;
    EXPECT_EQ(folder.err.str(), std::string("orvex-directory: ") + c.says);
  }
  EXPECT_EQ(folder.writes(), 0);
  EXPECT_EQ(folder.files.content(kDirectoryFile), kTwoEntries);
}

// Two ways to fail: no ORVEX.DIR at all, and a count line of 3 with a single entry below it. Even
// check, which is there to report problems, gives up on the second.
TEST(Commands, ADirectoryThatDoesNotLoadFails) {
  Folder folder;
  EXPECT_EQ(folder.run({"list"}), kExitFailed);
  EXPECT_EQ(folder.err.str(), "orvex-directory: ORVEX.DIR: File not found\n");
  folder.files.put(kDirectoryFile, " 3 \r\nA,7030,CW\r\n");
  EXPECT_EQ(folder.run({"check"}), kExitFailed);
  EXPECT_EQ(folder.err.str(),
            "orvex-directory: ORVEX.DIR: Input past end of file (the count line promises more "
            "entries than the file holds)\n");
}

TEST(Import, AppendsTellsWhatWasLeftOutAndExitsOne) {
  Folder folder;
  folder.files.put(kDirectoryFile, kTwoEntries);
  folder.files.put("list.csv",
                   std::string(kChirpHeader) + "1,FT8,14.074000,USB\r\n2,2m,146.52,FM\r\n");
  // A row left out changes the exit code even though the other row was written. The reason goes to
  // the error stream and the summary to the output.
  EXPECT_EQ(folder.run({"import", "list.csv"}), kExitLeftOut);
  EXPECT_EQ(folder.files.content(kDirectoryFile),
            " 3 \r\nEVENING NET,3950,LSB\r\nTIME SIGNAL,10000,AM\r\nFT8,14074,USB\r\n");
  EXPECT_EQ(folder.err.str(),
            "orvex-directory: list.csv line 3: left out: 146.520000 MHz (146520 kHz) is outside "
            "100 to 29999.99 kHz\n");
  EXPECT_EQ(folder.out.str(), "list.csv: 1 of 2 rows taken; ORVEX.DIR holds 3 entries\n");
  EXPECT_EQ(folder.locks, 1);
}

TEST(Import, EveryRowTakenExitsZero) {
  Folder folder;
  folder.files.put(kDirectoryFile, kTwoEntries);
  folder.files.put("list.csv", std::string(kChirpHeader) + "7,FT8,14.074000,USB\r\n");
  // Location 7 becomes entry 7, so six empty entries are written before it and the count line says
  // 7. They are not rows left out, and the exit code stays 0.
  EXPECT_EQ(folder.run({"import", "list.csv", "--replace"}), kExitDone);
  EXPECT_EQ(folder.files.content(kDirectoryFile),
            " 7 \r\n,,\r\n,,\r\n,,\r\n,,\r\n,,\r\n,,\r\nFT8,14074,USB\r\n");
  EXPECT_EQ(folder.err.str(), "");
}

// The same list imported twice: the second time every row is already there, said and counted, and
// the file is left as it was. A comma in a name stays a comma, held in quotes.
TEST(Import, TheSameListTwiceAddsNothingTheSecondTime) {
  Folder folder;
  folder.files.put(kDirectoryFile, kTwoEntries);
  folder.files.put("list.csv", std::string(kChirpHeader) +
                                   "1,\"NET, MARITIME\",14.300000,USB\r\n2,FT8,14.074000,USB\r\n");
  EXPECT_EQ(folder.run({"import", "list.csv"}), kExitDone);
  const std::string once =
      " 4 \r\nEVENING NET,3950,LSB\r\nTIME SIGNAL,10000,AM\r\n\"NET, MARITIME\",14300,USB\r\n"
      "FT8,14074,USB\r\n";
  EXPECT_EQ(folder.files.content(kDirectoryFile), once);
  EXPECT_EQ(folder.err.str(), "");
  // The repeat is recognised only if the quoted name in ORVEX.DIR reads back with its comma, equal
  // to the name in the list. Rows that were already there count as left out, hence the exit code.
  EXPECT_EQ(folder.run({"import", "list.csv"}), kExitLeftOut);
  EXPECT_EQ(folder.files.content(kDirectoryFile), once);
  EXPECT_EQ(folder.err.str(),
            "orvex-directory: list.csv line 2: left out: the same as entry 3 (name, frequency and "
            "mode), already there\n"
            "orvex-directory: list.csv line 3: left out: the same as entry 4 (name, frequency and "
            "mode), already there\n");
  EXPECT_EQ(folder.out.str(),
            "list.csv: 0 of 2 rows taken (2 were already in ORVEX.DIR); ORVEX.DIR left as it "
            "was\n");
}

// A directory with nothing to say says how many entries it looked at.
TEST(Check, ACleanDirectorySaysSo) {
  Folder folder;
  // Both pairs turn their character arrays into pointers, which gives them the same type; the loop
  // over a braced list needs that.
  for (auto [file, said] :
       {std::pair{kTwoEntries, "2 entries, no problems\n"},
        std::pair{" 1 \r\nEVENING NET,3950,LSB\r\n", "1 entry, no problems\n"}}) {
    folder.files.put(kDirectoryFile, file);
    EXPECT_EQ(folder.run({"check"}), kExitDone);
    EXPECT_EQ(folder.out.str(), said);
  }
  folder.files.put(kDirectoryFile, " 2 \r\nEVENING NET,3950,LSB\r\nEVENING NET,3950,LSB\r\n");
  // Findings change the exit code and go to the output, not to the error stream, because they are
  // what check was asked for.
  EXPECT_EQ(folder.run({"check"}), kExitLeftOut);
  EXPECT_EQ(folder.out.str(),
            "ORVEX.DIR line 3: entry 2: the same as entry 1 (name, frequency and mode): the list "
            "shows it twice\n");
}

TEST(Import, NothingIsWrittenWhenNoRowIsTakenOrOnADryRun) {
  Folder folder;
  folder.files.put(kDirectoryFile, kTwoEntries);
  folder.files.put("vhf.csv",
                   std::string(kChirpHeader) + "1,2m,146.520000,FM\r\n2,70cm,446.0,FM\r\n");
  folder.files.put("hf.csv", std::string(kChirpHeader) + "1,FT8,14.074000,USB\r\n");
  // Both rows are above the range. With --replace, carrying on with no rows would empty the
  // directory, so it is left as it was.
  EXPECT_EQ(folder.run({"import", "vhf.csv", "--replace"}), kExitLeftOut);
  EXPECT_EQ(folder.out.str(), "vhf.csv: 0 of 2 rows taken; ORVEX.DIR left as it was\n");
  EXPECT_EQ(folder.run({"import", "hf.csv", "--dry-run"}), kExitDone);
  EXPECT_EQ(folder.out.str(),
            "hf.csv: 1 of 1 rows taken; ORVEX.DIR would hold 3 entries (nothing written)\n");
  EXPECT_EQ(folder.writes(), 0);
  // The lock is free here and would count any call, so 0 shows that neither run asked for it,
  // although the first was no dry run.
  EXPECT_EQ(folder.locks, 0);
}

// A Comment (or Name) that opens a quote and never closes it: without the refusal the rest of the
// file became one row, and with --replace the directory shrank to it.
TEST(Import, AQuoteNeverClosedFailsNamingItsLineAndWritesNothing) {
  Folder folder;
  folder.files.put(kDirectoryFile, kTwoEntries);
  folder.files.put("list.csv",
                   "Location,Name,Frequency,Mode,Comment\r\n1,A,7.030000,CW,\"oops\r\n"
                   "2,B,7.040000,CW,\r\n3,C,7.050000,CW,\r\n");
  EXPECT_EQ(folder.run({"import", "list.csv", "--replace"}), kExitFailed);
  EXPECT_EQ(folder.err.str(),
            "orvex-directory: list.csv line 2: a quoted field opens here and no quote closes it "
            "before the end of the file; nothing taken\n");
  EXPECT_EQ(folder.out.str(), "");
  EXPECT_EQ(folder.writes(), 0);
  EXPECT_EQ(folder.files.content(kDirectoryFile), kTwoEntries);
}

// A list is recognised by its header line, so the message gives the two headers that would have
// been accepted.
TEST(Import, AFileThatIsNoChannelListFails) {
  Folder folder;
  folder.files.put(kDirectoryFile, kTwoEntries);
  folder.files.put("notes.txt", "shopping list\r\n");
  EXPECT_EQ(folder.run({"import", "notes.txt"}), kExitFailed);
  EXPECT_EQ(
      folder.err.str(),
      "orvex-directory: notes.txt: not a CHIRP CSV (header Location,Name,Frequency,...) nor a "
      "rigmem CSV (header num,...,freq,mode,...)\n");
  EXPECT_EQ(folder.writes(), 0);
}

TEST(Writes, RefusedWhileTheProgramHoldsTheFolder) {
  Folder folder;
  folder.files.put(kDirectoryFile, kTwoEntries);
  folder.busy = 4242;
  EXPECT_EQ(folder.run({"delete", "1"}), kExitFailed);
  EXPECT_EQ(folder.err.str(),
            "orvex-directory: ORVEX.DIR not changed: this station folder is in use by another "
            "orvex (process 4242), which would overwrite the change at its next save\n");
  EXPECT_EQ(folder.writes(), 0);
  // Reading needs no lock.
  EXPECT_EQ(folder.run({"list"}), kExitDone);
  folder.busy = 0;
  folder.lockFault = "ORVEX.LCK: Permission denied";
  // The empty entry gives compact something to drop, so the run has a change to make when the lock
  // fails.
  folder.files.put(kDirectoryFile, " 2 \r\n,,\r\nTIME SIGNAL,10000,AM\r\n");
  EXPECT_EQ(folder.run({"compact"}), kExitFailed);
  EXPECT_EQ(folder.err.str(),
            "orvex-directory: ORVEX.DIR not changed: the station folder cannot be locked: "
            "ORVEX.LCK: Permission denied\n");
  EXPECT_EQ(folder.writes(), 0);
}

// A change another run makes between this one's read and its write would be lost: every command
// that writes holds the lock from before it reads ORVEX.DIR until it has written it.
TEST(Writes, TheLockIsHeldFromTheReadToTheWrite) {
  const std::vector<std::vector<std::string>> commands{
      {"import", "list.csv"},   {"import", "list.csv", "--replace"}, {"delete", "1"}, {"compact"},
      {"sort", "--by", "name"}, {"memories", "--into-directory"}};
  for (const std::vector<std::string>& args : commands) {
    Folder folder;
    // Gives the commands below something to change: an empty entry for compact, names and
    // frequencies out of order for sort, and a memory record for memories.
    folder.files.put(kDirectoryFile, " 3 \r\nTIME SIGNAL,10000,AM\r\n,,\r\nB,3950,LSB\r\n");
    folder.files.put("list.csv", std::string(kChirpHeader) + "1,FT8,14.074000,USB\r\n");
    folder.files.put(kMemoryRecordFile,
                     "channel,hertz,mode,name,how,when\r\n"
                     "7,10125055,CW,,W,2026-12-21 07:01:00\r\n");
    EXPECT_EQ(folder.run(args), kExitDone) << args[0] << folder.err.str();
    // Without a write, a count of 0 unlocked uses would prove little.
    EXPECT_GT(folder.writes(), 0) << args[0];
    EXPECT_EQ(folder.files.unlockedUses, 0) << args[0];
    // The other half of the rule: once the command has returned, the lock is free for the next
    // process.
    EXPECT_FALSE(folder.files.lockHeld) << args[0] << ": the lock outlived the command";
  }
}

TEST(Writes, AFailedSaveKeepsTheOldFile) {
  Folder folder;
  folder.files.put(kDirectoryFile, kTwoEntries);
  // Makes the write of ORVEX.DIR fail. The message has to say that the old file is still there,
  // and the bytes below confirm it.
  folder.files.inject(kDirectoryFile, MemoryFiles::Op::Write, errnum::DiskFull);
  EXPECT_EQ(folder.run({"delete", "1"}), kExitFailed);
  EXPECT_EQ(folder.err.str(), "orvex-directory: ORVEX.DIR: Disk full (the old file is kept)\n");
  EXPECT_EQ(folder.files.content(kDirectoryFile), kTwoEntries);
}

TEST(Writes, AStoredNameInQuotesIsWrittenBackAsItWas) {
  Folder folder;
  // The entries are already in order of name, so the file expected afterwards is the same, byte
  // for byte. The quotes have to be there because the name holds a comma.
  const std::string file = " 2 \r\n\"NET, EVENING\",3950,LSB\r\nTIME SIGNAL,10000,AM\r\n";
  folder.files.put(kDirectoryFile, file);
  EXPECT_EQ(folder.run({"sort", "--by", "name"}), kExitDone);
  EXPECT_EQ(folder.files.content(kDirectoryFile), file);
  EXPECT_EQ(folder.err.str(), "");
}

TEST(Writes, AFileWithBytesTheTableDoesNotHoldIsKeptAsACopyFirst) {
  Folder folder;
  // The count line says 1, so the second entry is not read into the table and saving the table
  // would lose it. The copy is what keeps it.
  const std::string file = " 1 \r\nEVENING NET,3950,LSB\r\nTIME SIGNAL,10000,AM\r\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"sort"}, {"import", "list.csv", "--replace"}}) {
    folder.files.put(kDirectoryFile, file);
    // Takes away the copy of the previous pass, so that this one must make its own.
    folder.files.remove(kDirectoryCopy);
    folder.files.put("list.csv", std::string(kChirpHeader) + "1,FT8,14.074000,USB\r\n");
    EXPECT_EQ(folder.run(args), kExitDone) << args[0];
    ASSERT_TRUE(folder.files.has(kDirectoryCopy)) << args[0];
    EXPECT_EQ(folder.files.content(kDirectoryCopy), file) << args[0];
    EXPECT_EQ(folder.err.str(),
              "orvex-directory: ORVEX.DIR held more than its entries: the old file is kept as "
              "ORVEX.DIR.bak\n")
        << args[0];
  }
  // A file the table holds whole needs no copy.
  folder.files.remove(kDirectoryCopy);
  // The import above left one entry and a count of 1, so the table now holds all of the file.
  EXPECT_EQ(folder.run({"sort"}), kExitDone);
  EXPECT_FALSE(folder.files.has(kDirectoryCopy));
}

TEST(Export, ToAFileOrStandardOutput) {
  Folder folder;
  // Entry 2 has no usable frequency. The export still writes the entry before it and shows the
  // loss in the exit code.
  folder.files.put(kDirectoryFile, " 2 \r\nEVENING NET,3950,LSB\r\nBROKEN,abc,LSB\r\n");
  EXPECT_EQ(folder.run({"export", "--format", "rigmem", "out.csv"}), kExitLeftOut);
  EXPECT_EQ(folder.files.content("out.csv"),
            "num,bank_num,channel_desc,vfo,ant,freq,mode,width,tx_freq,tx_mode,tx_width,split,"
            "rptr_shift,rptr_offs,tuning_step,rit,xit,funcs,ctcss_tone,ctcss_sql,dcs_code,dcs_sql,"
            "scan_group,flags,\n"
            "1,0,EVENING NET,MEM,0,3950000,LSB,0,0,,0,off,None,0,0,0,0,0,0,0,0,0,0,0,\n");
  EXPECT_EQ(
      folder.err.str(),
      "orvex-directory: ORVEX.DIR: left out: entry 2: frequency \"abc\" is not a number of kHz "
      "with at most three decimals\n");
  // Without a FILE the list goes to the output, and without --format it is CHIRP's, as the header
  // shows.
  EXPECT_EQ(folder.run({"export"}), kExitLeftOut);
  EXPECT_EQ(folder.out.str().substr(0, 9), "Location,");
}

// rigmem's CSV has no quoting: a comma in a name would split the row, and the next import would
// drop the entry.
TEST(Export, RigmemWritesACommaInANameAsASemicolonAndSaysSo) {
  Folder folder;
  folder.files.put(kDirectoryFile, " 2 \r\n\"ONE,TWO\",3950,LSB\r\nPLAIN,7030,CW\r\n");
  // A changed name is told but is no entry left out, so the exit code stays 0.
  EXPECT_EQ(folder.run({"export", "--format=rigmem", "out.csv"}), kExitDone);
  const std::string& text = folder.files.content("out.csv");
  EXPECT_NE(text.find("\n1,0,ONE;TWO,MEM,0,3950000,LSB,"), std::string::npos) << text;
  EXPECT_NE(text.find("\n2,0,PLAIN,MEM,0,7030000,CW,"), std::string::npos) << text;
  EXPECT_EQ(folder.err.str(),
            "orvex-directory: ORVEX.DIR: entry 1: name \"ONE,TWO\" written as \"ONE;TWO\" "
            "(rigmem's CSV cannot carry a comma)\n");
  // CHIRP's CSV quotes it.
  EXPECT_EQ(folder.run({"export", "out.csv"}), kExitDone);
  EXPECT_NE(folder.files.content("out.csv").find("\r\n1,\"ONE,TWO\",3.950000,"), std::string::npos);
  EXPECT_EQ(folder.err.str(), "");
}

TEST(Export, NeverOverTheDirectoryItself) {
  Folder folder;
  folder.files.put(kDirectoryFile, kTwoEntries);
  // Three spellings of one path: the comparison must see through "./" and "sub/..", since a plain
  // comparison of names would miss the last two.
  for (const char* path : {"ORVEX.DIR", "./ORVEX.DIR", "sub/../ORVEX.DIR"}) {
    EXPECT_EQ(folder.run({"export", path}), kExitFailed) << path;
    EXPECT_EQ(folder.err.str(), std::string("orvex-directory: ") + path +
                                    ": is the station directory itself; nothing written\n");
  }
  // Other files of the station folder are refused as well, whether they exist already, as
  // ORVEX.PIF does, or not, as the copy. The message repeats the path as it was typed.
  for (const char* path : {"ORVEX.DIR.bak", "./ORVEX.PIF"}) {
    folder.files.put("ORVEX.PIF", "settings");
    EXPECT_EQ(folder.run({"export", path}), kExitFailed) << path;
    EXPECT_NE(folder.err.str().find(std::string(path) + ": is the station folder's ORVEX."),
              std::string::npos)
        << folder.err.str();
    EXPECT_FALSE(folder.files.has(kDirectoryCopy));
    EXPECT_EQ(folder.files.content("ORVEX.PIF"), "settings");
  }
  EXPECT_EQ(folder.writes(), 0);
}

// The folder's profile file sets the range rows must be in; without one it is 100 to 29999.99 kHz.
TEST(Commands, TheRangeIsTheFolderRadios) {
  // In kHz the rows are 50100, 29999.99 and 400. The second is exactly the upper end of the range
  // without a profile, which belongs to the range.
  const std::string list = std::string(kChirpHeader) + "1,SIX,50.100000,USB\r\n" +
                           "2,TEN,29.999990,USB\r\n" + "3,LOW,0.400000,AM\r\n";
  struct Case {
    const char* profile;  // nullptr: no file
    int taken;
    const char* saysOnce;
  } cases[] = {
      {nullptr, 2, "left out: 50.100000 MHz (50100 kHz) is outside 100 to 29999.99 kHz"},
      {"ic726\n", 2,
       "left out: 0.400000 MHz (400 kHz) is outside 500 to 30000 or 50000 to 54000 kHz"},
      {"address=04 bytes=4 channels=1-10 range=30-30000 rtty=no model=3019\n", 2,
       "left out: 50.100000 MHz (50100 kHz) is outside 30 to 30000 kHz"},
  };
  for (const Case& c : cases) {
    Folder folder;
    folder.files.put(kDirectoryFile, kTwoEntries);
    folder.files.put("list.csv", list);
    if (c.profile) folder.files.put("ORVEX.RIG", c.profile);
    EXPECT_EQ(folder.run({"import", "list.csv"}), kExitLeftOut) << folder.err.str();
    EXPECT_NE(folder.err.str().find(c.saysOnce), std::string::npos) << folder.err.str();
    EXPECT_NE(folder.out.str().find(std::to_string(c.taken) + " of 3 rows taken"),
              std::string::npos)
        << folder.out.str();
  }
  // The 726 has 50100 kHz but not 400: the check says so of an entry.
  Folder folder;
  folder.files.put("ORVEX.RIG", "ic726\n");
  // Entry 1 is in the upper of the two ranges and is not named, which shows that check goes by the
  // profile and not by the usual limits.
  folder.files.put(kDirectoryFile, " 2 \r\nSIX,50100,USB\r\nLOW,400,AM\r\n");
  EXPECT_EQ(folder.run({"check"}), kExitLeftOut);
  EXPECT_EQ(folder.out.str(),
            "ORVEX.DIR line 3: entry 2: frequency 400 is outside 500 to 30000 or 50000 to 54000 "
            "kHz\n");
}

// A profile name that is not known stops the command. It does not fall back to the range used
// without a profile, which could refuse or take the wrong rows.
TEST(Commands, ARefusedProfileFileFailsAndWritesNothing) {
  Folder folder;
  folder.files.put(kDirectoryFile, kTwoEntries);
  folder.files.put("list.csv", std::string(kChirpHeader) + "1,SIX,50.100000,USB\r\n");
  folder.files.put("ORVEX.RIG", "ic999\n");
  EXPECT_EQ(folder.run({"import", "list.csv"}), kExitFailed);
  // The first 60 characters end right after ic999, so the rest of the message is left open.
  EXPECT_EQ(folder.err.str().substr(0, 60),
            "orvex-directory: ORVEX.RIG: profile: no profile named \"ic999");
  EXPECT_EQ(folder.writes(), 0);
}

// Each run starts from what the one before it left: 2 entries, then 1, a refused delete, a
// replacement by 1, and at last 0, which takes the plural. "1 of 1 rows" keeps the plural as well.
TEST(Commands, OneEntryIsSaidInTheSingular) {
  Folder folder;
  folder.files.put(kDirectoryFile, kTwoEntries);
  folder.files.put("one.csv", std::string(kChirpHeader) + "1,FT8,14.074000,USB\r\n");
  EXPECT_EQ(folder.run({"delete", "2"}), kExitDone);
  EXPECT_EQ(folder.out.str(), "entry 2 deleted; ORVEX.DIR holds 1 entry\n");
  EXPECT_EQ(folder.run({"sort"}), kExitDone);
  EXPECT_EQ(folder.out.str(), "1 entry sorted by frequency\n");
  EXPECT_EQ(folder.run({"delete", "2"}), kExitFailed);
  EXPECT_EQ(folder.err.str(), "orvex-directory: ORVEX.DIR holds 1 entry: there is no entry 2\n");
  EXPECT_EQ(folder.run({"import", "one.csv", "--replace"}), kExitDone);
  EXPECT_EQ(folder.out.str(), "one.csv: 1 of 1 rows taken; ORVEX.DIR holds 1 entry\n");
  EXPECT_EQ(folder.run({"delete", "1"}), kExitDone);
  EXPECT_EQ(folder.out.str(), "entry 1 deleted; ORVEX.DIR holds 0 entries\n");
}

// Paths that are no file to read: each is said for what it is, not as "Bad file name".
TEST(PathFiles, APathThatIsNoFileIsSaidForWhatItIs) {
  // mkdtemp writes the folder's real name over the X's, so this must be an array that can be
  // changed and not a pointer to a literal.
  char pattern[] = "/tmp/orvex-paths-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  { std::ofstream big(folder + "/big.csv"); }
  // One MB over the limit of 16 MB, reached without writing that many bytes.
  std::filesystem::resize_file(folder + "/big.csv", 17 * 1024 * 1024);
  struct Case {
    std::string path;
    std::string says;
  } cases[] = {
      {folder, folder + ": is a directory"},
      {"/dev/full", "/dev/full: is a device, FIFO or socket, not a file"},
      {"", "an empty file name"},
      {folder + "/big.csv",
       folder + "/big.csv: larger than 16 MB, far more than any of the program's files"},
  };
  PathFiles files;
  for (const Case& c : cases) {
    try {
      files.readFile(c.path);
      // Reached only if the read did not throw. An exception of another type is not caught here
      // and fails the test.
      ADD_FAILURE() << "read: " << c.path;
    } catch (const FileRefused& e) {
      EXPECT_EQ(std::string(e.what()), c.says);
    }
  }
  // The expectations above do not end the test when they fail, so the folder is removed then too.
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace orvex::dirtool
