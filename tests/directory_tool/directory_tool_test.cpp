#include "directory_tool/directory_tool.h"

#include <gtest/gtest.h>

#include <sstream>

#include "directory/directory_file.h"
#include "platform/error.h"
#include "platform/linux/station_lock.h"
#include "platform/virtual/memory_files.h"

namespace orvex::dirtool {
namespace {

const char kTwoEntries[] = " 2 \r\nEVENING NET,3950,LSB\r\nTIME SIGNAL,10000,AM\r\n";
const char kChirpHeader[] = "Location,Name,Frequency,Mode\r\n";

// A station folder in memory, its lock free unless `busy` names a holder.
struct Folder {
  MemoryFiles files;
  long busy = 0;  // the process holding the folder's lock; 0 when free
  std::string lockFault;
  int locks = 0;
  std::ostringstream out, err;

  int run(const std::vector<std::string>& args) {
    out.str("");
    err.str("");
    Station station{files,
                    [this] {
                      if (busy != 0) throw StationBusy(".", busy);
                      if (!lockFault.empty()) throw std::runtime_error(lockFault);
                      ++locks;
                      return std::shared_ptr<void>();
                    },
                    out, err};
    return runCommand(parseArguments(args), station);
  }
  int writes() const { return files.attempts(kDirectoryFile, MemoryFiles::Op::Write); }
};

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
      ADD_FAILURE() << c.says;
    } catch (const ArgumentError& e) {
      EXPECT_EQ(std::string(e.what()), c.says);
    }
  }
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
  EXPECT_EQ(folder.run({"import", "\x1b]0;PWNED\a.csv"}), kExitFailed);
  EXPECT_NE(folder.err.str().find("\\e]0;PWNED\\x07.csv"), std::string::npos) << folder.err.str();
  EXPECT_EQ(folder.err.str().find_first_of("\x1b\a"), std::string::npos);
}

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
  for (auto [file, said] :
       {std::pair{kTwoEntries, "2 entries, no problems\n"},
        std::pair{" 1 \r\nEVENING NET,3950,LSB\r\n", "1 entry, no problems\n"}}) {
    folder.files.put(kDirectoryFile, file);
    EXPECT_EQ(folder.run({"check"}), kExitDone);
    EXPECT_EQ(folder.out.str(), said);
  }
  folder.files.put(kDirectoryFile, " 2 \r\nEVENING NET,3950,LSB\r\nEVENING NET,3950,LSB\r\n");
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
  EXPECT_EQ(folder.run({"import", "vhf.csv", "--replace"}), kExitLeftOut);
  EXPECT_EQ(folder.out.str(), "vhf.csv: 0 of 2 rows taken; ORVEX.DIR left as it was\n");
  EXPECT_EQ(folder.run({"import", "hf.csv", "--dry-run"}), kExitDone);
  EXPECT_EQ(folder.out.str(),
            "hf.csv: 1 of 1 rows taken; ORVEX.DIR would hold 3 entries (nothing written)\n");
  EXPECT_EQ(folder.writes(), 0);
  EXPECT_EQ(folder.locks, 0);
}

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
  folder.lockFault = "ORVEX.LCK: Input/output error";
  folder.files.put(kDirectoryFile, " 2 \r\n,,\r\nTIME SIGNAL,10000,AM\r\n");
  EXPECT_EQ(folder.run({"compact"}), kExitFailed);
  EXPECT_EQ(folder.err.str(),
            "orvex-directory: ORVEX.DIR not changed: the station folder's lock ORVEX.LCK: "
            "ORVEX.LCK: Input/output error\n");
  EXPECT_EQ(folder.writes(), 0);
}

TEST(Writes, AFailedSaveKeepsTheOldFile) {
  Folder folder;
  folder.files.put(kDirectoryFile, kTwoEntries);
  folder.files.inject(kDirectoryFile, MemoryFiles::Op::Write, errnum::DiskFull);
  EXPECT_EQ(folder.run({"delete", "1"}), kExitFailed);
  EXPECT_EQ(folder.err.str(), "orvex-directory: ORVEX.DIR: Disk full (the old file is kept)\n");
  EXPECT_EQ(folder.files.content(kDirectoryFile), kTwoEntries);
}

TEST(Writes, AStoredNameInQuotesIsWrittenBackAsItWas) {
  Folder folder;
  const std::string file = " 2 \r\n\"NET, EVENING\",3950,LSB\r\nTIME SIGNAL,10000,AM\r\n";
  folder.files.put(kDirectoryFile, file);
  EXPECT_EQ(folder.run({"sort", "--by", "name"}), kExitDone);
  EXPECT_EQ(folder.files.content(kDirectoryFile), file);
  EXPECT_EQ(folder.err.str(), "");
}

TEST(Writes, AFileWithBytesTheTableDoesNotHoldIsKeptAsACopyFirst) {
  Folder folder;
  const std::string file = " 1 \r\nEVENING NET,3950,LSB\r\nTIME SIGNAL,10000,AM\r\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"sort"}, {"import", "list.csv", "--replace"}}) {
    folder.files.put(kDirectoryFile, file);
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
  EXPECT_EQ(folder.run({"sort"}), kExitDone);
  EXPECT_FALSE(folder.files.has(kDirectoryCopy));
}

TEST(Export, ToAFileOrStandardOutput) {
  Folder folder;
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
  EXPECT_EQ(folder.run({"export"}), kExitLeftOut);
  EXPECT_EQ(folder.out.str().substr(0, 9), "Location,");
}

TEST(Export, NeverOverTheDirectoryItself) {
  Folder folder;
  folder.files.put(kDirectoryFile, kTwoEntries);
  for (const char* path : {"ORVEX.DIR", "./ORVEX.DIR", "sub/../ORVEX.DIR"}) {
    EXPECT_EQ(folder.run({"export", path}), kExitFailed) << path;
    EXPECT_EQ(folder.err.str(), std::string("orvex-directory: ") + path +
                                    ": is the station directory itself; nothing written\n");
  }
  EXPECT_EQ(folder.writes(), 0);
}

}  // namespace
}  // namespace orvex::dirtool
