#include "platform/linux/trace_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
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
  void TearDown() override { std::system(("rm -rf " + folder).c_str()); }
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

}  // namespace
}  // namespace orvex
