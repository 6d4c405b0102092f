/*
 * Runs the memories command against in-memory files and checks its exit code, its two output
 * streams and the bytes it writes. A test fills a fresh Folder with a channel record, a directory
 * or neither, calls run, then reads the streams or the file contents. The files stay between runs
 * of one Folder while the streams are emptied, so a second run sees what the first one wrote.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/memory_record.h"
#include "directory/directory_file.h"
#include "directory_tool/directory_tool.h"
#include "platform/linux/station_lock.h"
#include "platform/virtual/memory_files.h"

namespace orvex::dirtool {
namespace {

// Channel 5 holds entry 1 of the directory below, loaded by the directory's L; channel 7 was
// written from the VFO with W, so it has no name.
const char kRecord[] =
    "channel,hertz,mode,name,how,when\r\n"
    "5,3950000,LSB,EVENING NET,L,2026-12-21 07:00:00\r\n"
    "7,10125055,CW,,W,2026-12-21 07:01:00\r\n";
// Frequencies are in kilohertz here and in hertz in the record, so 3950 equals channel 5's
// 3950000. Entry 2 matches no channel.
const char kTwoEntries[] = " 2 \r\nEVENING NET,3950,LSB\r\nTIME SIGNAL,10000,AM\r\n";

struct Folder {
  MemoryFiles files;
  std::ostringstream out, err;
  int run(const std::vector<std::string>& args) {
    out.str("");
    err.str("");
    // The callable hands back an empty pointer, and the commands must still run to their end with
    // it.
    Station station{files, [] { return std::shared_ptr<void>(); }, out, err};
    // An ArgumentError is not caught here, so the tests of bad arguments call parseArguments
    // directly.
    return runCommand(parseArguments(args), station);
  }
};

TEST(Memories, TheTableListsEveryChannelUnknownOnesSaidSo) {
  Folder folder;
  folder.files.put(kMemoryRecordFile, kRecord);
  ASSERT_EQ(folder.run({"memories"}), kExitDone) << folder.err.str();
  std::istringstream lines(folder.out.str());
  std::vector<std::string> table;
  for (std::string line; std::getline(lines, line);) table.push_back(line);
  // Must stop the test on a mismatch, since the rows are indexed up to 25 below; channel n is row
  // n - 1.
  ASSERT_EQ(table.size(), 26u);
  EXPECT_EQ(table[0], " 1  unknown");
  EXPECT_EQ(table[4], " 5  3950       LSB  EVENING NET  L  2026-12-21 07:00:00");
  // 10125055 Hz shows as 10125.055 kHz, and the missing name is padded to the width of EVENING NET
  // so the later columns stay aligned.
  EXPECT_EQ(table[6], " 7  10125.055  CW                W  2026-12-21 07:01:00");
  EXPECT_EQ(table[25], "26  unknown");
}

TEST(Memories, AFolderWithoutARecordKnowsNoChannel) {
  Folder folder;
  ASSERT_EQ(folder.run({"memories", "--format=table"}), kExitDone) << folder.err.str();
  std::string expected;
  for (int channel = 1; channel <= 26; ++channel)
    expected += (channel < 10 ? " " : "") + std::to_string(channel) + "  unknown\n";
  EXPECT_EQ(folder.out.str(), expected);
}

TEST(Memories, TheListsAreNumberedByChannelAndHoldOnlyKnownChannels) {
  Folder folder;
  folder.files.put(kMemoryRecordFile, kRecord);
  ASSERT_EQ(folder.run({"memories", "--format", "rigmem", "backup.csv"}), kExitDone)
      << folder.err.str();
  const std::string& rigmem = folder.files.content("backup.csv");
  EXPECT_NE(rigmem.find("\n5,0,EVENING NET,MEM,0,3950000,LSB,"), std::string::npos) << rigmem;
  EXPECT_NE(rigmem.find("\n7,0,MEMORY 7,MEM,0,10125055,CW,"), std::string::npos) << rigmem;
  // One line ahead of the channels plus two channel rows: the 24 unknown channels leave no row.
  EXPECT_EQ(std::count(rigmem.begin(), rigmem.end(), '\n'), 3);

  // Without a file name the list goes to the output stream, here in megahertz.
  ASSERT_EQ(folder.run({"memories", "--format=chirp"}), kExitDone);
  EXPECT_NE(folder.out.str().find("\r\n5,EVENING NET,3.950000,"), std::string::npos);
  EXPECT_NE(folder.out.str().find("\r\n7,MEMORY 7,10.125055,"), std::string::npos);
}

TEST(Memories, IntoTheDirectoryLeavesOutChannelsEqualToAnEntry) {
  Folder folder;
  folder.files.put(kMemoryRecordFile, kRecord);
  folder.files.put(kDirectoryFile, kTwoEntries);
  // Leaving out channel 5 sets the exit code even though channel 7 is added.
  EXPECT_EQ(folder.run({"memories", "--into-directory"}), kExitLeftOut);
  EXPECT_EQ(folder.out.str(), "1 channel added, 1 already there; ORVEX.DIR holds 3 entries\n");
  EXPECT_NE(folder.err.str().find("channel 5: equal to an entry already in ORVEX.DIR"),
            std::string::npos)
      << folder.err.str();
  EXPECT_EQ(folder.files.content(kDirectoryFile),
            " 3 \r\nEVENING NET,3950,LSB\r\nTIME SIGNAL,10000,AM\r\nMEMORY 7,10125.055,CW\r\n");

  // Once entry 1 is gone, channel 5 comes back as an entry of its own.
  folder.files.put(kDirectoryFile, " 1 \r\nTIME SIGNAL,10000,AM\r\n");
  // Nothing matches now, so both channels are appended in channel order after the remaining entry.
  EXPECT_EQ(folder.run({"memories", "--into-directory"}), kExitDone);
  EXPECT_EQ(folder.files.content(kDirectoryFile),
            " 3 \r\nTIME SIGNAL,10000,AM\r\nEVENING NET,3950,LSB\r\nMEMORY 7,10125.055,CW\r\n");
}

TEST(Memories, ARecordNotToTrustFailsAndWritesNothing) {
  Folder folder;
  folder.files.put(kMemoryRecordFile,
                   std::string(kRecord) + "27,7030000,CW,,W,2026-12-21 07:02:00\r\n");
  folder.files.put(kDirectoryFile, kTwoEntries);
  EXPECT_EQ(folder.run({"memories", "--into-directory"}), kExitFailed);
  EXPECT_NE(folder.err.str().find("ORVEX.MEM: line 4: channel \"27\""), std::string::npos)
      << folder.err.str();
  // Channel 7 is a good row and new to the directory, yet one bad row keeps it out too.
  EXPECT_EQ(folder.files.content(kDirectoryFile), kTwoEntries);
  EXPECT_THROW(parseArguments({"memories", "--format", "xml"}), ArgumentError);
  EXPECT_THROW(parseArguments({"export", "--into-directory"}), ArgumentError);
}

}  // namespace
}  // namespace orvex::dirtool
