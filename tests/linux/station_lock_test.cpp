#include "platform/linux/station_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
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
    std::system(("rm -rf '" + folder_ + "'").c_str());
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

TEST_F(StationLockTest, AFolderThatCannotBeWrittenIsLeftUnlocked) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  ASSERT_EQ(::chmod(folder_.c_str(), 0500), 0);
  StationLock lock(folder_);
  EXPECT_FALSE(lock.held());
}

}  // namespace
}  // namespace orvex
