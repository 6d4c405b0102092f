#include "platform/linux/station_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace orvex {
namespace {

class StationLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvex-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    ::chmod(folder_.c_str(), 0700);
    std::filesystem::remove_all(folder_);
  }

  // Runs `body` in a child process as a user with no privileges (root passes every permission
  // check, and CI runs as root); the child's verdict, "" when all went as expected.
  static std::string asUnprivilegedUser(const std::function<std::string()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "no pipe";
    pid_t child = ::fork();
    if (child == 0) {
      ::close(pipeFds[0]);
      std::string verdict;
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        verdict = "could not drop privileges";
      else
        verdict = body();
      [[maybe_unused]] ssize_t n = ::write(pipeFds[1], verdict.data(), verdict.size());
      ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string verdict;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) verdict.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return "the child did not end normally";
    return verdict;
  }

  std::string folder_;
};

TEST_F(StationLockTest, ASecondTakerLearnsTheHolderUntilItLetsGo) {
  {
    StationLock first(folder_);
    ASSERT_TRUE(first.held());
    std::ifstream file(folder_ + "/ORVEX.LCK");
    long written = 0;
    file >> written;
    EXPECT_EQ(written, static_cast<long>(::getpid()));

    try {
      StationLock second(folder_);
      FAIL() << "a second lock of a held folder was granted";
    } catch (const StationBusy& busy) {
      EXPECT_EQ(busy.holder, static_cast<long>(::getpid()));
      EXPECT_NE(std::string(busy.what()).find("process " + std::to_string(::getpid())),
                std::string::npos)
          << busy.what();
    }
    EXPECT_EQ(stationLockHolder(folder_), std::optional<long>(::getpid()));
    // Asking again did not drop the holder's lock.
    EXPECT_THROW(StationLock{folder_}, StationBusy);
  }
  EXPECT_EQ(stationLockHolder(folder_), std::nullopt);
  StationLock again(folder_);
  EXPECT_TRUE(again.held());
}

// Another user's lock file in a shared folder, or one on a read-only file system: it can be
// opened for reading only, and excludes all the same.
TEST_F(StationLockTest, ALockFileThatCanOnlyBeReadStillExcludes) {
  { std::ofstream(folder_ + "/ORVEX.LCK") << "1\n"; }
  ASSERT_EQ(::chmod((folder_ + "/ORVEX.LCK").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
  EXPECT_EQ(asUnprivilegedUser([&]() -> std::string {
              try {
                StationLock first(folder_);
                if (!first.held()) return "the first lock was not taken";
                try {
                  StationLock second(folder_);
                  return "a second lock of a held folder was granted";
                } catch (const StationBusy&) {
                  return "";
                }
              } catch (const std::exception& e) {
                return std::string("the first lock failed: ") + e.what();
              }
            }),
            "");
}

// A folder where the lock file can be neither opened nor made cannot be locked: the taker is told
// why rather than going on as if it held the folder.
TEST_F(StationLockTest, AFolderWhereTheLockFileCannotBeMadeIsRefusedWithTheReason) {
  ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
  EXPECT_EQ(asUnprivilegedUser([&]() -> std::string {
              try {
                StationLock lock(folder_);
                return "a lock was granted without a lock file";
              } catch (const StationLockUnavailable& e) {
                std::string what = e.what();
                return what.find("ORVEX.LCK: Permission denied") != std::string::npos
                           ? ""
                           : "the reason is not given: " + what;
              }
            }),
            "");
}

TEST_F(StationLockTest, ALockFileThatIsASymbolicLinkIsNamedSo) {
  ASSERT_EQ(::symlink("/tmp/elsewhere", (folder_ + "/ORVEX.LCK").c_str()), 0);
  try {
    StationLock lock(folder_);
    FAIL() << "a symbolic link was taken as the lock file";
  } catch (const StationLockUnavailable& e) {
    EXPECT_EQ(std::string(e.what()), folder_ + "/ORVEX.LCK is a symbolic link; the lock is a file");
  }
}

}  // namespace
}  // namespace orvex
