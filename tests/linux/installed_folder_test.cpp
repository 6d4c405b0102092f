// The installation's folders found from the running program's own file.
#include "platform/linux/installed_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvex {
namespace {

TEST(InstalledFolder, BesideTheFolderOfTheExecutable) {
  struct Case {
    const char* executable;
    const char* folder;
  };
  const Case cases[] = {
      {"/opt/station/bin/orvex", "/opt/station/share/orvex"},
      {"/usr/bin/orvex", "/usr/share/orvex"},
      {"/bin/orvex", "/share/orvex"},
      {"/orvex", "/share/orvex"},
      {"bin/orvex", "./share/orvex"},
      {"orvex", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(besideExecutable(c.executable, "share/orvex"), c.folder) << c.executable;
  // A data folder installed to a fixed place stays there.
  EXPECT_EQ(besideExecutable("/opt/station/bin/orvex", "/srv/orvex"), "/srv/orvex");
}

TEST(InstalledFolder, TheRunningProgramsOwnFile) {
  const std::string exe = runningExecutable();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.front(), '/');
  struct stat info;
  EXPECT_EQ(stat(exe.c_str(), &info), 0);
  EXPECT_TRUE(info.st_mode & S_IXUSR);
}

TEST(InstalledFolder, FallsBackOnlyToAFolderThatIsThere) {
  // The test program's own installation has no such folder beside it.
  char pattern[] = "/tmp/installed_folder_test.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string there = pattern;
  EXPECT_EQ(installedFolder("share/orvex-none-here", there), there);
  EXPECT_EQ(installedFolder("share/orvex-none-here", there + "/absent"), "");
  rmdir(pattern);
}

}  // namespace
}  // namespace orvex
