#include "platform/linux/trace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace orvex {
namespace {

struct TraceFileTest : ::testing::Test {
  void SetUp() override {
    char name[] = "/tmp/orvex-trace-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    folder = name;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string folder;
};

TEST_F(TraceFileTest, AppendsToWhatIsThere) {
  std::string path = folder + "/bus.txt";
  std::ofstream(path) << "earlier run\n";
  TraceFile file(path);
  EXPECT_TRUE(file.append("one\n"));
  EXPECT_TRUE(file.append("two\n"));
  EXPECT_EQ(contents(path), "earlier run\none\ntwo\n");
  EXPECT_EQ(file.failure(), "");
}

TEST_F(TraceFileTest, AFileRemovedWhileTracingStopsItWithTheReason) {
  std::string path = folder + "/bus.txt";
  TraceFile file(path);
  ASSERT_TRUE(file.append("one\n"));
  ASSERT_EQ(::unlink(path.c_str()), 0);
  EXPECT_FALSE(file.append("two\n"));
  EXPECT_EQ(file.failure(), path + ": the file was removed; tracing stopped");
  EXPECT_FALSE(file.append("three\n"));
}

TEST_F(TraceFileTest, AFullDiskStopsItWithTheReason) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TraceFile file("/dev/full");
  EXPECT_FALSE(file.append("one\n"));
  EXPECT_EQ(file.failure(), "/dev/full: No space left on device; tracing stopped");
}

TEST_F(TraceFileTest, AFileThatCannotBeOpenedIsRefusedAtOnce) {
  std::string path = folder + "/no/such/folder/bus.txt";
  try {
    TraceFile file(path);
    FAIL() << "opened";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), path + ": No such file or directory");
  }
}

// A FIFO nobody reads would hold the start in open() for ever: refused at once, and nothing is
// made in its place.
TEST_F(TraceFileTest, AFifoWithNoReaderIsRefused) {
  std::string path = folder + "/fifo";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  try {
    TraceFile file(path);
    FAIL() << "opened";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), path + ": a FIFO or pipe that no program reads from");
  }
}

// A reader that stops reading: what does not fit is dropped and counted, the line the pipe filled
// in is finished once there is room, so the reader sees whole lines; a reader that ends stops the
// tracing with the reason (and no signal ends the program).
TEST_F(TraceFileTest, AReaderThatFallsBehindLosesWholeLinesAndOneThatEndsStopsIt) {
  std::string path = folder + "/fifo";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
  TraceFile file(path);
  const std::string line = std::string(999, 'x') + "\n";
  std::string hundred;
  for (int k = 0; k < 100; ++k) hundred += line;
  EXPECT_TRUE(file.append(hundred));  // 4 lines and 96 bytes of the fifth fit
  EXPECT_EQ(file.dropped(), 95);
  auto drain = [&] {
    std::string got;
    char buffer[8192];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    return got;
  };
  std::string seen = drain();
  EXPECT_EQ(seen.size(), 4096u);
  EXPECT_TRUE(file.append("next\n"));
  seen += drain();
  EXPECT_EQ(seen, line + line + line + line + line + "next\n");
  EXPECT_EQ(file.dropped(), 95);

  ::close(reader);
  EXPECT_FALSE(file.append("after the reader\n"));
  EXPECT_EQ(file.failure(), path + ": the program reading it has ended; tracing stopped");
}

}  // namespace
}  // namespace orvex
